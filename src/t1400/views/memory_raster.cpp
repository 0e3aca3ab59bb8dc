#include <cmath>

#include "t1400/views/memory_layout.h"
#include "t1400/views/memory_picture.h"

namespace t1400 {

namespace {

constexpr colour paper = {0xFF, 0xFF, 0xFF};
// The glyphs' capitals stand on their seventh row; the eighth holds descenders.
constexpr int glyph_rows_above_baseline = 7;
constexpr int glyph_width = 8;

// Outlines lie inside their box, so that an edge on a whole pixel stays sharp.
void draw_box(raster& picture, const picture_box& box) {
    const double right = box.left + box.width, bottom = box.top + box.height, w = box.outline_width;
    blend_box(picture, box.left, box.top, right, bottom, box.fill);
    blend_box(picture, box.left, box.top, right, box.top + w, box.outline);
    blend_box(picture, box.left, bottom - w, right, bottom, box.outline);
    blend_box(picture, box.left, box.top, box.left + w, bottom, box.outline);
    blend_box(picture, right - w, box.top, right, bottom, box.outline);
}

void draw_line(raster& picture, const picture_line& line) {
    blend_line(picture, line.x1, line.y1, line.x2, line.y2, line.width, line.stroke);
}

void draw_text(raster& picture, const picture_text& text, const console_font& font) {
    const long length = static_cast<long>(text.text.size()) * glyph_width;
    const long left = std::lround(text.x) - (text.anchor == text_anchor::end ? length : 0);
    const long top = std::lround(text.baseline) - glyph_rows_above_baseline;
    for (std::size_t i = 0; i < text.text.size(); ++i) {
        const auto& glyph = font.glyphs[static_cast<unsigned char>(text.text[i])];
        for (long row = 0; row < long{glyph_rows}; ++row) {
            for (long column = 0; column < glyph_width; ++column) {
                const long x = left + static_cast<long>(i) * glyph_width + column, y = top + row;
                const bool inside = x >= 0 && y >= 0 && x < long{picture.width} && y < long{picture.height};
                if (inside && glyph[row] & (0x80 >> column))
                    picture.put(static_cast<unsigned>(x), static_cast<unsigned>(y), text.fill);
            }
        }
    }
}

}  // namespace

raster draw_memory(const memory& mem, const console_font& font) {
    const memory_layout layout = lay_out_memory(mem);
    raster picture(static_cast<unsigned>(std::lround(layout.width)), static_cast<unsigned>(std::lround(layout.height)),
                   paper);
    draw_box(picture, layout.bar);
    for (const picture_area& area : layout.areas) {
        draw_box(picture, area.box);
        draw_line(picture, area.leader);
        draw_box(picture, area.swatch);
        draw_text(picture, area.label, font);
    }
    for (const picture_text& mark : layout.address_marks) draw_text(picture, mark, font);
    if (layout.bridge) {
        draw_line(picture, layout.bridge->line);
        draw_text(picture, layout.bridge->label, font);
    }
    return picture;
}

}  // namespace t1400
