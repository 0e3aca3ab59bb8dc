// Tables DOS keeps in its own segments for programs to read: the drives' parameter blocks and
// the country tables with their case map routine. The boot builds them.
#pragma once

namespace t1400 {

struct machine;

void build_drive_parameter_blocks(machine& m);
void build_country_tables(machine& m);

}  // namespace t1400
