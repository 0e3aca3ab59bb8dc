// Compiled as the laptop's own files are: the host terminal's headers are out of sight, so this fails.
#include "terminal/stream_view.h"
