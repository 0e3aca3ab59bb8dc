#include "terminal/screen_text.h"

#include <vector>

#include "t1400/bios/display.h"
#include "t1400/views/cp437.h"
#include "terminal/attributes.h"
#include "terminal/screen_cells.h"

namespace t1400 {

std::string screen_text(const machine& m, bool colours) {
    const unsigned columns = video_columns(m);
    const std::vector<screen_cell> cells = screen_cells(m, columns);
    std::string shown;
    std::uint8_t attribute = normal_attribute;
    for (unsigned at = 0; at < cells.size(); ++at) {
        if (colours && cells[at].attribute != attribute) {
            attribute = cells[at].attribute;
            shown += attribute_sgr(attribute);
        }
        shown += cp437_glyph(cells[at].character);
        if (at % columns == columns - 1) {
            if (colours && attribute != normal_attribute) shown += attribute_sgr(attribute = normal_attribute);
            shown += '\n';
        }
    }
    return shown;
}

}  // namespace t1400
