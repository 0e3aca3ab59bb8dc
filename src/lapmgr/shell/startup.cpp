#include "lapmgr/lapmgr.h"
#include "lapmgr/run.h"
#include "lapmgr/shell/argument_vector.h"
#include "lapmgr/shell/console.h"
#include "lapmgr/shell/dispatcher.h"

namespace lapmgr {

void lapmgr_main(platform& p) {
    run r(p);
    std::vector<std::string> words = split_command_tail(program_path(p), command_tail(p));
    std::vector<char*> argv = argument_pointers(words);
    prepare_console(r);
    // A DOS tail holds at most 127 bytes, so the count always fits.
    dispatch(r, static_cast<std::int16_t>(words.size()), argv.data());
}

}  // namespace lapmgr
