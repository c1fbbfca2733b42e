#include "engine/net/web_image.h"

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
#include <stb_image.h>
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

}  // namespace

std::string PictureRefusal(std::string_view bytes) {
  if (bytes.empty()) return "no bytes";
  if (bytes.size() > std::size_t(std::numeric_limits<int>::max())) return "too many bytes";
  const bool png = StartsWith(bytes, kPngSignature);
  if (!png && !StartsWith(bytes, kJpegSignature)) return "not a PNG or JPEG picture";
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
