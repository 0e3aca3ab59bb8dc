// t1400: the laptop's own front: reset, settings, views of its memory, snapshots, running programs.
#include <string>
#include <vector>

#include "app/t1400_commands.h"

int main(int argc, char** argv) { return app::run_t1400(std::vector<std::string>(argv + 1, argv + argc)); }
