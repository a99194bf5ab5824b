/*
 * Encodes an Image as an RGBA PNG through stb_image_write, whose implementation is compiled here,
 * and refuses empty images.
 */
#include "platform/gfx/Image.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb_image_write.h>

namespace eng {

bool WritePng(const Image& image, const std::string& path) {
  if (image.Empty()) return false;
  return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                        image.width * 4) != 0;
}

}  // namespace eng
