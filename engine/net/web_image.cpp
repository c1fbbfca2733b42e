#include "engine/net/web_image.h"

#include <algorithm>
#include <cstring>
#include <limits>

// The decoder is built here, for this file alone, with the formats the banners use: a GIF, BMP,
// PSD or other picture never reaches a decoder at all, and nothing else in the program can call
// this one.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
// The decoder copies zero bytes from a null buffer for an empty PNG data chunk: harmless, but a
// sanitizer build would stop there.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("nonnull-attribute"))), apply_to = function)
#endif
#include <stb_image.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine::net {

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr char kJpegSignature[] = "\xff\xd8\xff";

bool StartsWith(std::string_view bytes, const char* signature) {
  return bytes.substr(0, std::strlen(signature)) == signature;
}

// Whether every Huffman table of a JPEG holds at most the 256 codes a table has room for. The
// decoder (this stb_image version) trusts the counts and writes past its tables otherwise, in
// stbi_info already. Walks the segments by their lengths; between them, in the entropy-coded
// data, a 0xFF is followed by 0x00 or a restart marker, so the next marker is found by scanning.
bool JpegTablesFit(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  for (std::size_t pos = 2; pos + 1 < bytes.size();) {
    if (at(pos) != 0xff) {
      ++pos;
      continue;
    }
    const unsigned marker = at(pos + 1);
    if (marker == 0xff) {
      ++pos;  // fill
      continue;
    }
    if (marker == 0x00 || marker == 0x01 || marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7)) {
      pos += 2;  // a stuffed byte, a restart, no length
      continue;
    }
    if (marker == 0xd9 || pos + 3 >= bytes.size()) return true;
    const std::size_t length = (std::size_t(at(pos + 2)) << 8) | at(pos + 3);
    const std::size_t end = std::min(bytes.size(), pos + 2 + length);
    if (marker == 0xc4) {
      // The decoder reads a table's 16 counts even where the segment says it has ended.
      for (std::size_t table = pos + 4; table < end;) {
        if (table + 17 > bytes.size()) return false;
        std::size_t codes = 0;
        for (std::size_t i = 1; i <= 16; ++i) codes += at(table + i);
        if (codes > 256) return false;
        table += 17 + codes;
      }
    }
    pos = std::max(pos + 2 + length, pos + 2);
  }
  return true;
}

}  // namespace

std::string PictureRefusal(std::string_view bytes) {
  if (bytes.empty()) return "no bytes";
  if (bytes.size() > std::size_t(std::numeric_limits<int>::max())) return "too many bytes";
  const bool png = StartsWith(bytes, kPngSignature);
  if (!png && !StartsWith(bytes, kJpegSignature)) return "not a PNG or JPEG picture";
  if (!png && !JpegTablesFit(bytes)) return "a JPEG picture with a damaged Huffman table";
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &width, &height,
                             &channels))
    return std::string("a ") + (png ? "PNG" : "JPEG") + " picture with a damaged header";
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
    return "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
           std::to_string(kMaxPictureSide) + " a side";
  return {};
}

std::shared_ptr<Texture> DecodeTexture(std::string_view bytes, std::string name, std::string* why) {
  if (std::string refusal = PictureRefusal(bytes); !refusal.empty()) {
    if (why) *why = std::move(refusal);
    return nullptr;
  }
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          int(bytes.size()), &width, &height, &channels, 4);
  if (!pixels || width < 1 || height < 1) {
    if (why) *why = std::string("a picture that does not decode (") + stbi_failure_reason() + ")";
    stbi_image_free(pixels);
    return nullptr;
  }
  auto texture = std::make_shared<Texture>();
  texture->name = std::move(name);
  texture->width = width;
  texture->height = height;
  texture->rgba.assign(pixels, pixels + std::size_t(width) * std::size_t(height) * 4);
  stbi_image_free(pixels);
  return texture;
}

std::shared_ptr<Texture> BlankTexture(int width, int height, std::string name) {
  auto texture = std::make_shared<Texture>();
  texture->name = std::move(name);
  texture->width = width;
  texture->height = height;
  texture->rgba.assign(std::size_t(width) * std::size_t(height) * 4, 0);
  return texture;
}

}  // namespace engine::net
