// Compiled as LAPMGR's own files are: the machine's headers are out of sight, so this fails.
#include "t1400/machine.h"
