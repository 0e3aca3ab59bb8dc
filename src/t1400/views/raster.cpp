#include "t1400/views/raster.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace t1400 {

raster::raster(unsigned width_, unsigned height_, colour ground)
    : width(width_), height(height_), rgb(std::size_t{width_} * height_ * 3) {
    for (std::size_t at = 0; at < rgb.size(); at += 3) {
        rgb[at] = ground.red;
        rgb[at + 1] = ground.green;
        rgb[at + 2] = ground.blue;
    }
}

colour raster::at(unsigned x, unsigned y) const {
    const std::size_t at = (std::size_t{y} * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

void raster::put(unsigned x, unsigned y, colour c) {
    const std::size_t at = (std::size_t{y} * width + x) * 3;
    rgb[at] = c.red;
    rgb[at + 1] = c.green;
    rgb[at + 2] = c.blue;
}

namespace {

std::uint8_t mixed(std::uint8_t under, std::uint8_t over, double coverage) {
    return static_cast<std::uint8_t>(std::lround(under + (over - under) * coverage));
}

}  // namespace

void blend_box(raster& picture, double left, double top, double right, double bottom, colour c) {
    const double first_x = std::max(std::floor(left), 0.0);
    const double first_y = std::max(std::floor(top), 0.0);
    const double end_x = std::min(std::ceil(right), static_cast<double>(picture.width));
    const double end_y = std::min(std::ceil(bottom), static_cast<double>(picture.height));
    for (double y = first_y; y < end_y; ++y) {
        const double rows = std::min(bottom, y + 1) - std::max(top, y);
        for (double x = first_x; x < end_x; ++x) {
            const double coverage = rows * (std::min(right, x + 1) - std::max(left, x));
            const auto px = static_cast<unsigned>(x);
            const auto py = static_cast<unsigned>(y);
            const colour under = picture.at(px, py);
            picture.put(px, py,
                        {mixed(under.red, c.red, coverage), mixed(under.green, c.green, coverage),
                         mixed(under.blue, c.blue, coverage)});
        }
    }
}

void blend_line(raster& picture, double x1, double y1, double x2, double y2, double width, colour c) {
    const double half = width / 2;
    const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
    if (steep) {
        if (y2 < y1) std::swap(x1, x2), std::swap(y1, y2);
        for (double y = std::floor(y1); y < y2; ++y) {
            const double row_top = std::max(y, y1), row_bottom = std::min(y + 1, y2);
            const double x = x1 + (x2 - x1) * ((row_top + row_bottom) / 2 - y1) / (y2 - y1);
            blend_box(picture, x - half, row_top, x + half, row_bottom, c);
        }
    } else {
        if (x2 < x1) std::swap(x1, x2), std::swap(y1, y2);
        for (double x = std::floor(x1); x < x2; ++x) {
            const double column_left = std::max(x, x1), column_right = std::min(x + 1, x2);
            const double y = x2 == x1 ? y1 : y1 + (y2 - y1) * ((column_left + column_right) / 2 - x1) / (x2 - x1);
            blend_box(picture, column_left, y - half, column_right, y + half, c);
        }
    }
}

void write_png(const raster& picture, const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr))
        throw std::runtime_error("t1400: cannot write the picture " + path + " (" + image.message +
                                 "); check that its folder exists and can be written");
}

}  // namespace t1400
