// Pictures the host draws: a raster of 24-bit RGB pixels, shapes blended into it by how much
// of each pixel they cover, and its PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace t1400 {

struct colour {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const colour&) const = default;
};

struct raster {
    raster(unsigned width, unsigned height, colour ground);
    colour at(unsigned x, unsigned y) const;
    void put(unsigned x, unsigned y, colour c);

    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // row by row, three bytes a pixel
};

// The rectangle from (left, top) to (right, bottom), in pixels with fractions: a pixel it
// covers in part takes its colour in that part. Whatever lies outside the raster is cut off.
void blend_box(raster& picture, double left, double top, double right, double bottom, colour c);

// A line `width` pixels wide, drawn as one such box per row or column along its length.
void blend_line(raster& picture, double x1, double y1, double x2, double y2, double width, colour c);

// Throws std::runtime_error saying what went wrong with the file.
void write_png(const raster& picture, const std::string& path);

}  // namespace t1400
