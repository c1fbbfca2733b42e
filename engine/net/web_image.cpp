#include "engine/net/web_image.h"

#include <stb_image.h>

#include <cstring>
#include <limits>

namespace engine::net {

std::shared_ptr<Texture> DecodeTexture(std::string_view bytes, std::string name) {
  if (bytes.empty() || bytes.size() > std::size_t(std::numeric_limits<int>::max())) return nullptr;
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          int(bytes.size()), &width, &height, &channels, 4);
  if (!pixels) return nullptr;
  auto texture = std::make_shared<Texture>();
  texture->name = std::move(name);
  texture->width = width;
  texture->height = height;
  texture->rgba.assign(pixels, pixels + std::size_t(width) * std::size_t(height) * 4);
  stbi_image_free(pixels);
  if (texture->rgba.empty()) return nullptr;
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
