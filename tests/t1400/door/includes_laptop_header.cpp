// Compiled as the laptop's own files are: its own headers are in sight.
#include "t1400/machine.h"
