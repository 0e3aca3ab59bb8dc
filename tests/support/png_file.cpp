#include "support/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

namespace test_support {

t1400::colour decoded_png::at(unsigned x, unsigned y) const {
    const std::size_t at = (std::size_t{y} * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

unsigned decoded_png::brightness(unsigned x, unsigned y) const {
    const t1400::colour c = at(x, y);
    return unsigned{c.red} + c.green + c.blue;
}

decoded_png read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    decoded_png picture{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << image.message;
        return {};
    }
    return picture;
}

}  // namespace test_support
