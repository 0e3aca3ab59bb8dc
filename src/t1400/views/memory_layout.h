// Where the picture of the 1 MiB address space puts each thing, for every way it is drawn: the
// vector table and DOS's data, each block of DOS's arena and of the upper 128K coloured by owner
// and labelled with its owner's name and size, video memory, the holes (with the conventional
// RAM a smaller laptop lacks) and the ROM, and a load's bridge when in place (9FFEh on a
// 640 KB laptop). Coordinates are pixels, y downwards, at 2 pixels a kilobyte.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "t1400/memory.h"
#include "t1400/views/raster.h"

namespace t1400 {

struct picture_box {
    double left = 0, top = 0, width = 0, height = 0;
    colour fill;
    colour outline;
    double outline_width = 1;
};

struct picture_line {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    colour stroke;
    double width = 1;
};

enum class text_anchor { start, end };

// Text in the picture's monospace font, placed by its baseline.
struct picture_text {
    double x = 0, baseline = 0;
    std::string text;  // ASCII
    colour fill;
    text_anchor anchor = text_anchor::start;
};

// A block or a region of the address space, its label beside the bar with a leader to it and
// a swatch of its colour before the label, which shows the colour of a block too thin to see.
struct picture_area {
    picture_box box;
    std::string mcb;  // the block's MCB segment in hex; empty for a region
    picture_line leader;
    picture_box swatch;
    picture_text label;
};

// The bridge: a line across the bar at its MCB, named beside it.
struct picture_mark {
    picture_line line;
    picture_text label;
};

struct memory_layout {
    double width = 0, height = 0;
    picture_box bar;                          // the whole 1 MiB, behind the areas
    std::vector<picture_area> areas;          // by address
    std::vector<picture_text> address_marks;  // every 64K, left of the bar
    std::optional<picture_mark> bridge;
};

memory_layout lay_out_memory(const memory& mem);

}  // namespace t1400
