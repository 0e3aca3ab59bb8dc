// The host's side of a run: standard output and error, whether output is a terminal.
#pragma once

namespace t1400 {
struct machine;
}

namespace app {

void attach_host_console(t1400::machine& m);

}  // namespace app
