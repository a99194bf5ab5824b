#pragma once
// An RGBA picture in memory: what the art generators produce and the renderer uploads.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

struct Image {
  int width = 0;
  int height = 0;
  // Straight alpha, 4 bytes a pixel (r, g, b, a), rows top to bottom.
  std::vector<uint8_t> rgba;

  Image() = default;
  Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  bool Empty() const { return width <= 0 || height <= 0; }
  uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Writes a PNG (via stb_image_write). Returns false when the file cannot be written.
bool WritePng(const Image& image, const std::string& path);

}  // namespace eng
