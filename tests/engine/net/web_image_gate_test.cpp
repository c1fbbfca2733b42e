// The picture gate: only PNG and JPEG bytes reach the decoder, and only when their header
// declares a banner's size; a picture declaring millions of pixels is refused unread.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/web_image.h"

namespace engine::net {
namespace {

void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
}

std::string Encoded(bool png, int width, int height) {
  std::vector<unsigned char> rgb(std::size_t(width) * std::size_t(height) * 3, 128);
  std::string bytes;
  if (png)
    stbi_write_png_to_func(Append, &bytes, width, height, 3, rgb.data(), width * 3);
  else
    stbi_write_jpg_to_func(Append, &bytes, width, height, 3, rgb.data(), 90);
  return bytes;
}

void BigEndian(std::string& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes += char((value >> shift) & 0xff);
}

// A PNG signature and header declaring the size, then a megabyte of data that is never read:
// the picture of the report that cost 3.1 GB to decode.
std::string PngDeclaring(std::uint32_t width, std::uint32_t height) {
  std::string bytes("\x89PNG\r\n\x1a\n", 8);
  BigEndian(bytes, 13);
  bytes += "IHDR";
  BigEndian(bytes, width);
  BigEndian(bytes, height);
  bytes += std::string("\x08\x06\x00\x00\x00", 5);
  BigEndian(bytes, 0);  // the checksum, not looked at
  BigEndian(bytes, 1u << 20);
  bytes += "IDAT" + std::string(1u << 20, '\0');
  return bytes;
}

const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02" "D\x01\x00;",
                       43);

// A JPEG whose Huffman table claims 300 codes (a table holds 256): the decoder of this stb_image
// version writes past its tables for it, found by the picture fuzzer.
std::string JpegWithAnOversizedTable() {
  std::string table("\x00", 1);
  table += std::string(14, '\0') + char(200) + char(100);
  table += std::string(300, '\x01');
  std::string bytes("\xff\xd8\xff\xc4", 4);
  const std::size_t length = table.size() + 2;
  bytes += char(length >> 8);
  bytes += char(length & 0xff);
  return bytes + table + Encoded(false, 8, 8).substr(2);
}

std::string Bmp1x1() {
  std::string bytes = "BM";
  auto little = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes += char((v >> (8 * i)) & 0xff);
  };
  little(58, 4), little(0, 4), little(54, 4);                  // file header
  little(40, 4), little(1, 4), little(1, 4), little(1, 2), little(24, 2);  // info header
  little(0, 4), little(4, 4), little(2835, 4), little(2835, 4), little(0, 4), little(0, 4);
  bytes += std::string("\x00\x00\xff\x00", 4);                 // one red pixel, padded
  return bytes;
}

TEST(PictureGate, PngAndJpegOfABannersSizeDecodeAndEverythingElseIsRefusedWithAReason) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* refusal;  // nullptr: decodes
    int width = 0, height = 0;
  };
  const Case cases[] = {
      {"a PNG banner", Encoded(true, 320, 160), nullptr, 320, 160},
      {"a JPEG banner", Encoded(false, 300, 100), nullptr, 300, 100},
      {"a PNG of the largest side", Encoded(true, kMaxPictureSide, 2), nullptr, kMaxPictureSide, 2},
      {"a PNG one pixel too wide", Encoded(true, kMaxPictureSide + 1, 2),
       "a picture of 2049 x 2 pixels, more than 2048 a side"},
      {"a JPEG one pixel too tall", Encoded(false, 2, kMaxPictureSide + 1),
       "a picture of 2 x 2049 pixels, more than 2048 a side"},
      {"a PNG declaring 16384 x 16384", PngDeclaring(16384, 16384),
       "a picture of 16384 x 16384 pixels, more than 2048 a side"},
      {"a PNG declaring 0 x 10", PngDeclaring(0, 10), "a PNG picture with a damaged header"},
      {"a JPEG with a Huffman table of 300 codes", JpegWithAnOversizedTable(),
       "a JPEG picture with a damaged Huffman table"},
      {"a GIF", kGif, "not a PNG or JPEG picture"},
      {"a BMP", Bmp1x1(), "not a PNG or JPEG picture"},
      {"an HTML page", "<html>not found</html>", "not a PNG or JPEG picture"},
      {"a PNG signature alone", std::string("\x89PNG\r\n\x1a\n", 8), "a PNG picture with a damaged header"},
      {"a JPEG signature alone", std::string("\xff\xd8\xff", 3), "a JPEG picture with a damaged header"},
      {"nothing", "", "no bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PictureRefusal(c.bytes), c.refusal ? c.refusal : "");
    std::string why;
    auto texture = DecodeTexture(c.bytes, c.what, &why);
    if (!c.refusal) {
      ASSERT_TRUE(texture) << why;
      EXPECT_EQ(texture->width, c.width);
      EXPECT_EQ(texture->height, c.height);
      EXPECT_EQ(texture->rgba.size(), std::size_t(c.width) * std::size_t(c.height) * 4);
    } else {
      EXPECT_FALSE(texture);
      EXPECT_EQ(why, c.refusal);
    }
  }
}

TEST(PictureGate, APictureThatPassesTheGateButDoesNotDecodeSaysSo) {
  std::string png = Encoded(true, 64, 64);
  png.resize(png.size() / 2);  // the header is whole, the pixels cut short
  ASSERT_EQ(PictureRefusal(png), "");
  std::string why;
  EXPECT_FALSE(DecodeTexture(png, "cut", &why));
  EXPECT_EQ(why.rfind("a picture that does not decode (", 0), 0u) << why;
}

}  // namespace
}  // namespace engine::net
