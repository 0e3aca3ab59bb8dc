// Compiled as LAPMGR's own files are: the door to the machine is in sight.
#include "lapmgr/platform.h"
