#include "lapmgr/shell/upper_case.h"

namespace lapmgr {

void upper_case_ascii(char* text) {
    for (; *text != '\0'; ++text) *text = upper_case_ascii(*text);
}

}  // namespace lapmgr
