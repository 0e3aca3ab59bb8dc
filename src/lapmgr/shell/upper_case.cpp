#include "lapmgr/shell/upper_case.h"

namespace lapmgr {

void upper_case_ascii(char* text) {
    for (; *text != '\0'; ++text) {
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
    }
}

}  // namespace lapmgr
