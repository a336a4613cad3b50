// Icon and cursor files: every pixel format the decoder takes, the choice of
// picture, and malformed files that must be refused without harm.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstdio>
#include <functional>
#include <random>

#include "platform/core/gdi/graphics.h"
#include "platform/core/gdi/icofile.h"
#include "platform/core/gdi/resources.h"
#include "platform/core/platform.h"
#include "platform/core/vcl/exceptions.h"
#include "platform/core/vcl/forms.h"
#include "platform/sim/sim_machine.h"
#include "tests/shipped_files.h"

namespace lumbra {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A DIB picture as an icon stores it. `value(x, y)` gives a palette index
// (up to 8 bpp) or 0xAARRGGBB; `masked(x, y)` the AND bit. y counts from the
// top; the writer stores rows bottom-up.
struct Dib {
  int width = 0, height = 0, bpp = 4;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  std::function<std::uint32_t(int, int)> value = [](int, int) { return 0u; };
  std::function<bool(int, int)> masked = [](int, int) { return false; };
  std::uint32_t clrUsed = 0;
  bool withMask = true;  // written by today's tools without it at 32 bpp

  Bytes bytes() const {
    const std::size_t xorStride = ((width * bpp + 31) / 32) * 4;
    const std::size_t andStride = ((width + 31) / 32) * 4;
    Bytes b(40);
    put32(b, 0, 40);
    put32(b, 4, width);
    put32(b, 8, height * 2);
    put16(b, 12, 1);
    put16(b, 14, bpp);
    put32(b, 32, clrUsed);
    for (std::uint32_t c : palette) {
      b.push_back(c & 0xFF);
      b.push_back((c >> 8) & 0xFF);
      b.push_back((c >> 16) & 0xFF);
      b.push_back(0);
    }
    Bytes colours(xorStride * height), mask(andStride * height);
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = colours.data() + xorStride * (height - 1 - y);
      std::uint8_t* mrow = mask.data() + andStride * (height - 1 - y);
      for (int x = 0; x < width; ++x) {
        std::uint32_t v = value(x, y);
        switch (bpp) {
          case 1: row[x / 8] |= (v & 1) << (7 - x % 8); break;
          case 4: row[x / 2] |= (v & 0xF) << (x % 2 ? 0 : 4); break;
          case 8: row[x] = v & 0xFF; break;
          case 24:
            row[x * 3] = v & 0xFF;
            row[x * 3 + 1] = (v >> 8) & 0xFF;
            row[x * 3 + 2] = (v >> 16) & 0xFF;
            break;
          default:
            row[x * 4] = v & 0xFF;
            row[x * 4 + 1] = (v >> 8) & 0xFF;
            row[x * 4 + 2] = (v >> 16) & 0xFF;
            row[x * 4 + 3] = (v >> 24) & 0xFF;
        }
        if (masked(x, y)) mrow[x / 8] |= 0x80 >> (x % 8);
      }
    }
    b.insert(b.end(), colours.begin(), colours.end());
    if (withMask) b.insert(b.end(), mask.begin(), mask.end());
    return b;
  }
};

Bytes pngBytes(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Bytes(data.begin(), data.end());
}

struct Entry {
  Bytes image;
  int dirWidth = 0, dirHeight = 0;  // as stored: 0 means 256
  std::uint16_t a = 1, b = 0;       // planes and bit count, or the hot spot
};

// type 1: icon, 2: cursor.
Bytes fileBytes(std::uint16_t type, const std::vector<Entry>& entries) {
  Bytes out(6 + 16 * entries.size());
  put16(out, 2, type);
  put16(out, 4, static_cast<std::uint32_t>(entries.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const std::size_t at = 6 + 16 * i;
    out[at] = static_cast<std::uint8_t>(e.dirWidth);
    out[at + 1] = static_cast<std::uint8_t>(e.dirHeight);
    put16(out, at + 4, e.a);
    put16(out, at + 6, e.b);
    put32(out, at + 8, static_cast<std::uint32_t>(e.image.size()));
    put32(out, at + 12, offset);
    offset += static_cast<std::uint32_t>(e.image.size());
  }
  for (const Entry& e : entries) out.insert(out.end(), e.image.begin(), e.image.end());
  return out;
}

Bytes ico(const Dib& d) { return fileBytes(1, {Entry{d.bytes(), d.width, d.height}}); }

std::vector<std::uint32_t> palette(int n) {
  std::vector<std::uint32_t> p;
  for (int i = 0; i < n; ++i) p.push_back(0x010203u * static_cast<std::uint32_t>(i * 7 + 1) & 0xFFFFFF);
  return p;
}

std::string reasonOf(const Bytes& file, bool cursor = false) {
  try {
    POINT hot;
    if (cursor)
      DecodeCursorFile(file, &hot);
    else
      DecodeIcoFile(file);
  } catch (const EInvalidIconData& e) {
    EXPECT_STREQ(e.what(), "Icon image is not valid");
    return e.Reason();
  }
  return "decoded";
}

// ------------------------------------------------------------------ formats

struct FormatCase {
  int bpp;
  int width, height;
};

class IcoFormat : public ::testing::TestWithParam<FormatCase> {};

// Odd sizes make every row need padding, and a height unlike the width
// catches swapped axes; the pattern differs from row to row so a top-down
// reading shows.
TEST_P(IcoFormat, EveryPixelAndTheMaskComeOutInPlace) {
  const FormatCase c = GetParam();
  Dib d;
  d.width = c.width;
  d.height = c.height;
  d.bpp = c.bpp;
  if (c.bpp <= 8) d.palette = palette(1 << c.bpp);
  const std::uint32_t levels = c.bpp <= 8 ? (1u << c.bpp) : 0x1000000u;
  d.value = [&](int x, int y) { return static_cast<std::uint32_t>(x * 3 + y * 11 + x * y) % levels; };
  d.masked = [](int x, int y) { return (x + 2 * y) % 5 == 0; };
  QImage img = DecodeIcoFile(ico(d)).front();
  ASSERT_EQ(img.width(), c.width);
  ASSERT_EQ(img.height(), c.height);
  ASSERT_EQ(img.format(), QImage::Format_ARGB32);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      std::uint32_t v = d.value(x, y);
      std::uint32_t rgb = c.bpp <= 8 ? d.palette[v] : (v & 0xFFFFFF);
      QRgb want = d.masked(x, y) ? 0u : (0xFF000000u | rgb);
      ASSERT_EQ(img.pixel(x, y), want) << "at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, IcoFormat,
                         ::testing::Values(FormatCase{1, 13, 7}, FormatCase{4, 13, 7}, FormatCase{8, 13, 7},
                                           FormatCase{24, 13, 7}, FormatCase{32, 13, 7}, FormatCase{4, 32, 32},
                                           FormatCase{1, 33, 2}),
                         [](const auto& info) {
                           return std::to_string(info.param.bpp) + "bpp_" + std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

TEST(IcoFile, ThirtyTwoBitAlphaWinsOverTheMaskWhenAnyAlphaIsSet) {
  Dib d;
  d.width = 4;
  d.height = 3;
  d.bpp = 32;
  d.value = [](int x, int y) { return (static_cast<std::uint32_t>(x * 60 + y) << 24) | 0x102030u; };
  d.masked = [](int, int) { return true; };  // ignored: alpha is present
  QImage img = DecodeIcoFile(ico(d)).front();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(img.pixel(x, y), d.value(x, y)) << x << "," << y;
}

TEST(IcoFile, ShortPaletteIndexesShowBlack) {
  Dib d;
  d.width = 2;
  d.height = 1;
  d.bpp = 8;
  d.clrUsed = 2;
  d.palette = {0x112233, 0x445566};
  d.value = [](int x, int) { return x == 0 ? 1u : 200u; };
  QImage img = DecodeIcoFile(ico(d)).front();
  EXPECT_EQ(img.pixel(0, 0), 0xFF445566u);
  EXPECT_EQ(img.pixel(1, 0), 0xFF000000u);
}

TEST(IcoFile, PngPictureKeepsItsAlpha) {
  QImage src(5, 4, QImage::Format_ARGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) src.setPixel(x, y, qRgba(x * 40, y * 50, 7, x == 2 ? 0 : 255));
  QImage img = DecodeIcoFile(fileBytes(1, {Entry{pngBytes(src), 5, 4}})).front();
  ASSERT_EQ(img.size(), src.size());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      if (qAlpha(src.pixel(x, y)))
        EXPECT_EQ(img.pixel(x, y), src.pixel(x, y));
      else
        EXPECT_EQ(qAlpha(img.pixel(x, y)), 0);
}

// A square picture of one colour: index 1 of an otherwise black palette up
// to 8 bpp, the colour itself (opaque) above.
Dib solidDib(int size, int bpp, std::uint32_t rgb) {
  Dib d;
  d.width = d.height = size;
  d.bpp = bpp;
  if (bpp <= 8) {
    d.palette = std::vector<std::uint32_t>(1u << bpp, 0);
    d.palette[1] = rgb;
    d.value = [](int, int) { return 1u; };
  } else {
    d.value = [rgb](int, int) { return 0xFF000000u | rgb; };
  }
  return d;
}
Entry solid(int size, int bpp, std::uint32_t rgb) { return Entry{solidDib(size, bpp, rgb).bytes(), size, size}; }

std::vector<QSize> sizesOf(const std::vector<QImage>& pictures) {
  std::vector<QSize> sizes;
  for (const QImage& p : pictures) sizes.push_back(p.size());
  return sizes;
}

// The host picks the size it shows, so every size comes out, each drawn by
// the deepest picture of that size.
TEST(IcoFile, EachSizeGivesItsDeepestPictureLargestFirst) {
  QImage big(256, 256, QImage::Format_ARGB32);  // stored as PNG, 0 x 0 in the directory
  big.fill(qRgba(9, 8, 7, 255));
  const std::vector<QImage> pictures =
      DecodeIcoFile(fileBytes(1, {solid(16, 32, 0x0000FF), solid(32, 4, 0x00FF00), solid(32, 8, 0xFF0000),
                                  solid(32, 1, 0x123456), Entry{pngBytes(big), 0, 0}, solid(16, 4, 0x00FFFF)}));
  ASSERT_EQ(sizesOf(pictures), (std::vector<QSize>{QSize(256, 256), QSize(32, 32), QSize(16, 16)}));
  EXPECT_EQ(pictures[0].pixel(100, 100), 0xFF090807u);
  EXPECT_EQ(pictures[1].pixel(3, 3), 0xFFFF0000u);  // 8 bpp, third in the file
  EXPECT_EQ(pictures[2].pixel(3, 3), 0xFF0000FFu);  // 32 bpp over 4 bpp
}

// Every pixel is there; only the mask is missing.
TEST(IcoFile, ThirtyTwoBitPictureWithoutItsMaskTakesItsAlpha) {
  Dib d;
  d.width = 5;
  d.height = 3;
  d.bpp = 32;
  d.withMask = false;
  d.value = [](int x, int y) { return (static_cast<std::uint32_t>(x * 60 + y) << 24) | 0x102030u; };
  QImage img = DecodeIcoFile(ico(d)).front();
  ASSERT_EQ(img.size(), QSize(5, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(img.pixel(x, y), d.value(x, y)) << x << "," << y;

  // No alpha either: nothing says a pixel is transparent.
  d.value = [](int x, int y) { return static_cast<std::uint32_t>(x * 7 + y); };
  img = DecodeIcoFile(ico(d)).front();
  EXPECT_EQ(img.pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(img.pixel(4, 2), 0xFF00001Eu);

  // Below 32 bpp the mask is the only transparency there is: still refused,
  // as is a 32-bit picture short of its colour rows.
  Dib rgb = solidDib(4, 24, 0x123456);
  rgb.withMask = false;
  EXPECT_EQ(reasonOf(ico(rgb)), "bitmap data truncated");
  Bytes cut = d.bytes();
  cut.pop_back();
  EXPECT_EQ(reasonOf(fileBytes(1, {Entry{cut, 5, 3}})), "bitmap data truncated");
}

// A damaged picture is passed over; the file stands while a picture of it
// decodes. Damage in the directory itself still refuses it.
TEST(IcoFile, DamagedPictureIsPassedOverNotTheFile) {
  auto damaged = [](int size, int bpp, std::size_t at, std::uint32_t value) {
    Entry e = solid(size, bpp, 0x0000FF);
    put32(e.image, at, value);
    return e;
  };
  const Entry runLength = damaged(32, 32, 16, 2);    // compression unsupported
  const Entry sixteenBit = damaged(32, 32, 14, 16);  // depth unsupported
  QImage png(32, 32, QImage::Format_ARGB32);
  png.fill(qRgba(1, 2, 3, 255));
  Bytes garbled = pngBytes(png);
  for (std::size_t i = 33; i < garbled.size(); ++i) garbled[i] = static_cast<std::uint8_t>(i * 37);

  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::vector<QSize> sizes;
    QRgb colourOfFirst;
  };
  const std::vector<Case> cases = {
      {"another size", {solid(16, 4, 0x00FF00), runLength}, {QSize(16, 16)}, 0xFF00FF00u},
      {"a shallower one of the same size", {sixteenBit, solid(32, 4, 0x00FF00)}, {QSize(32, 32)}, 0xFF00FF00u},
      {"a PNG that does not decode",
       {Entry{garbled, 32, 32}, solid(32, 8, 0xFF0000), solid(16, 4, 0)},
       {QSize(32, 32), QSize(16, 16)},
       0xFFFF0000u},
  };
  for (const Case& c : cases) {
    std::vector<QImage> pictures;
    ASSERT_NO_THROW(pictures = DecodeIcoFile(fileBytes(1, c.entries))) << c.name;
    EXPECT_EQ(sizesOf(pictures), c.sizes) << c.name;
    EXPECT_EQ(pictures.front().pixel(1, 1), c.colourOfFirst) << c.name;
  }

  // Nothing left: refused with the reason of the first picture in the file.
  EXPECT_EQ(reasonOf(fileBytes(1, {runLength, sixteenBit})), "bitmap compression unsupported");
  EXPECT_EQ(reasonOf(fileBytes(1, {sixteenBit, runLength})), "bitmap colour depth unsupported");
  Bytes pastTheEnd = fileBytes(1, {solid(16, 4, 0x00FF00), solid(32, 4, 0x00FF00)});
  put32(pastTheEnd, 6 + 16 + 8, static_cast<std::uint32_t>(pastTheEnd.size()));
  EXPECT_EQ(reasonOf(pastTheEnd), "image beyond the end of the file");
}

TEST(IcoFile, CursorGivesItsHotSpotAndRefusesAnIcon) {
  Dib d;
  d.width = d.height = 32;
  d.bpp = 1;
  d.palette = {0x000000, 0xFFFFFF};
  Entry e{d.bytes(), 32, 32, 5, 9};
  POINT hot;
  QImage img = DecodeCursorFile(fileBytes(2, {e}), &hot);
  EXPECT_EQ(img.size(), QSize(32, 32));
  EXPECT_EQ(hot, (POINT{5, 9}));

  EXPECT_EQ(reasonOf(fileBytes(1, {e}), /*cursor=*/true), "not a cursor file");
  EXPECT_EQ(reasonOf(fileBytes(2, {e})), "not an icon file");
  e.a = 32;  // hot spot x past the picture
  EXPECT_EQ(reasonOf(fileBytes(2, {e}), true), "hot spot outside the picture");
}

// ------------------------------------------------------------------ malformed

Dib smallDib() {
  Dib d;
  d.width = 3;
  d.height = 2;
  d.bpp = 4;
  d.palette = palette(16);
  d.value = [](int x, int y) { return static_cast<std::uint32_t>(x + y); };
  return d;
}

TEST(IcoFile, MalformedFilesAreRefusedWithTheirReason) {
  const Bytes good = ico(smallDib());
  ASSERT_EQ(reasonOf(good), "decoded");
  const std::size_t img = 6 + 16;  // where the one picture starts

  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty", [](Bytes& b) { b.clear(); }, "file too short"},
      {"reserved", [](Bytes& b) { b[0] = 1; }, "reserved field not zero"},
      {"unknown type", [](Bytes& b) { put16(b, 2, 3); }, "not an icon file"},
      {"no pictures", [](Bytes& b) { put16(b, 4, 0); }, "no pictures"},
      {"count past the end", [](Bytes& b) { put16(b, 4, 500); }, "directory truncated"},
      {"zero length", [](Bytes& b) { put32(b, 6 + 8, 0); }, "empty picture"},
      {"offset into the directory", [](Bytes& b) { put32(b, 6 + 12, 10); }, "picture overlaps the directory"},
      {"length past the end", [](Bytes& b) { put32(b, 6 + 8, static_cast<std::uint32_t>(b.size())); },
       "image beyond the end of the file"},
      {"offset and length overflow",
       [](Bytes& b) {
         put32(b, 6 + 12, 0xFFFFFFF0u);
         put32(b, 6 + 8, 0x20);
       },
       "image beyond the end of the file"},
      {"core header", [img](Bytes& b) { put32(b, img, 12); }, "bitmap header unsupported"},
      {"header larger than the picture", [img](Bytes& b) { put32(b, img, 100000); }, "bitmap header truncated"},
      {"zero width", [img](Bytes& b) { put32(b, img + 4, 0); }, "bitmap width out of range"},
      {"negative width", [img](Bytes& b) { put32(b, img + 4, 0xFFFFFFFDu); }, "bitmap width out of range"},
      {"huge width", [img](Bytes& b) { put32(b, img + 4, 0x7FFFFFFF); }, "bitmap width out of range"},
      {"odd height", [img](Bytes& b) { put32(b, img + 8, 3); }, "bitmap height out of range"},
      {"top-down height", [img](Bytes& b) { put32(b, img + 8, 0xFFFFFFFCu); }, "bitmap height out of range"},
      {"16 bpp", [img](Bytes& b) { put16(b, img + 14, 16); }, "bitmap colour depth unsupported"},
      {"run-length coded", [img](Bytes& b) { put32(b, img + 16, 2); }, "bitmap compression unsupported"},
      {"palette too large", [img](Bytes& b) { put32(b, img + 32, 17); }, "palette larger than the colour depth allows"},
      {"taller than its data", [img](Bytes& b) { put32(b, img + 8, 40); }, "bitmap data truncated"},
      {"mask cut short",
       [](Bytes& b) {
         b.pop_back();
         put32(b, 6 + 8, static_cast<std::uint32_t>(b.size() - 22));
       },
       "bitmap data truncated"},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.damage(b);
    EXPECT_EQ(reasonOf(b), c.reason) << c.name;
  }
}

TEST(IcoFile, MalformedPngIsRefused) {
  QImage src(4, 4, QImage::Format_ARGB32);
  src.fill(qRgba(1, 2, 3, 255));
  const Bytes png = pngBytes(src);
  EXPECT_EQ(reasonOf(fileBytes(1, {Entry{Bytes(png.begin(), png.begin() + 20), 4, 4}})), "PNG header truncated");
  Bytes garbled = png;
  for (std::size_t i = 33; i < garbled.size(); ++i) garbled[i] = static_cast<std::uint8_t>(i * 37);
  EXPECT_EQ(reasonOf(fileBytes(1, {Entry{garbled, 4, 4}})), "PNG image could not be decoded");
  Bytes wide = png;
  wide[16] = 0x7F;  // width far past any icon
  EXPECT_EQ(reasonOf(fileBytes(1, {Entry{wide, 4, 4}})), "PNG size out of range");
}

// Whatever the damage, the decoder either gives a picture or refuses with
// EInvalidGraphic: no other failure, no read outside the data (the
// sanitizer builds check that part).
TEST(IcoFile, EveryTruncationAndRandomDamageIsRefusedCleanly) {
  Dib d = smallDib();
  d.bpp = 8;
  d.palette = palette(256);
  QImage png(6, 6, QImage::Format_ARGB32);
  png.fill(qRgba(200, 100, 50, 128));
  const Bytes file = fileBytes(1, {Entry{d.bytes(), 3, 2}, Entry{pngBytes(png), 6, 6}});
  for (std::size_t n = 0; n < file.size(); ++n) {
    Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(DecodeIcoFile(cut), EInvalidGraphic) << "cut at " << n;
  }
  std::mt19937 rng(1234);
  for (int round = 0; round < 2000; ++round) {
    Bytes b = file;
    int flips = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < flips; ++i) b[rng() % std::min<std::size_t>(b.size(), 120)] = static_cast<std::uint8_t>(rng());
    try {
      DecodeIcoFile(b);
    } catch (const EInvalidGraphic&) {
    }
  }
}

// ------------------------------------------------------------------ files

// Icon files read through the platform: the simulated machine's files.
class IconFiles : public ::testing::Test {
 protected:
  const std::string& Put(const std::string& name, const Bytes& bytes) {
    m.process.files[name] = bytes;
    return name;
  }
  // Two icon files of the same size, one all white, one all black.
  static std::pair<Bytes, Bytes> WhiteAndBlack() {
    Dib white = smallDib();
    white.bpp = 24;
    white.palette.clear();
    Dib black = white;
    black.value = [](int, int) { return 0u; };
    white.value = [](int, int) { return 0xFFFFFFu; };
    return {ico(white), ico(black)};
  }
  sim::SimMachine m;
};

TEST_F(IconFiles, LoadsAFileAndKeepsThePictureOnEveryError) {
  TIcon icon;
  icon.LoadFromFile(Put("good.ico", ico(smallDib())));
  ASSERT_EQ(icon.Width(), 3);
  const QImage before = icon.Image();

  // Not there, or there but failing to read: both can't be opened.
  Put("unreadable.ico", ico(smallDib()));
  m.process.unreadable.insert("unreadable.ico");
  for (const std::string name : {"missing.ico", "unreadable.ico"}) {
    try {
      icon.LoadFromFile(name);
      ADD_FAILURE() << "no error for " << name;
    } catch (const EFOpenError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file " + name);
    }
  }
  Bytes bad = ico(smallDib());
  bad[2] = 7;
  Bytes huge = ico(smallDib());
  huge.resize(static_cast<std::size_t>(kMaxIconFileBytes) + 1);
  for (const auto& [name, bytes] : {std::pair{"bad.ico", bad}, std::pair{"huge.ico", huge}}) {
    try {
      icon.LoadFromFile(Put(name, bytes));
      ADD_FAILURE() << "no error for " << name;
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Icon image is not valid") << name;
    }
  }
  EXPECT_EQ(icon.Image(), before);
}

// The file is read on every load: the same name written again with other
// pixels of the same size gives the new picture, and damage after a good
// load of the same name is still refused.
TEST_F(IconFiles, EveryLoadSeesTheFileAsItIsNow) {
  const auto [w, b] = WhiteAndBlack();
  ASSERT_EQ(w.size(), b.size());
  TIcon icon;
  // The same picture loaded again changes nothing, not even the handle; a
  // different one replaces both.
  icon.LoadFromFile(Put("3.ico", w));
  const HICON first = icon.Handle();
  icon.LoadFromFile(Put("3.ico", w));
  EXPECT_EQ(icon.Handle(), first);
  icon.LoadFromFile(Put("3.ico", b));
  EXPECT_NE(icon.Handle(), first);
  for (int round = 0; round < 2; ++round) {
    icon.LoadFromFile(Put("3.ico", w));
    EXPECT_EQ(icon.Image().pixel(0, 0), 0xFFFFFFFFu);
    icon.LoadFromFile(Put("3.ico", b));
    EXPECT_EQ(icon.Image().pixel(0, 0), 0xFF000000u);
  }
  Bytes bad = w;
  bad[2] = 7;
  EXPECT_THROW(icon.LoadFromFile(Put("3.ico", bad)), EInvalidGraphic);
  EXPECT_EQ(icon.Image().pixel(0, 0), 0xFF000000u);
  // Gone, then back.
  m.process.files.erase("3.ico");
  EXPECT_THROW(icon.LoadFromFile("3.ico"), EFOpenError);
  icon.LoadFromFile(Put("3.ico", w));
  EXPECT_EQ(icon.Image().pixel(0, 0), 0xFFFFFFFFu);
}

// The icon and its handle carry every size the file is drawn at, and a
// copy keeps them all.
TEST_F(IconFiles, EverySizeOfTheFileReachesTheIconAndItsHandle) {
  TIcon icon;
  icon.LoadFromFile(Put("sizes.ico", fileBytes(1, {solid(16, 4, 0x0000FF), solid(32, 32, 0xFF0000)})));
  EXPECT_EQ(icon.Width(), 32);  // a single-size user draws the largest
  const std::vector<QSize> both{QSize(32, 32), QSize(16, 16)};
  EXPECT_EQ(sizesOf(icon.Images()), both);
  const std::vector<QImage> behind = IconImages(icon.Handle());
  ASSERT_EQ(sizesOf(behind), both);
  EXPECT_EQ(behind[1].pixel(0, 0), 0xFF0000FFu);  // the file's own 16 x 16 drawing
  TIcon copy;
  copy.Assign(&icon);
  EXPECT_EQ(sizesOf(IconImages(copy.Handle())), both);
}

// The name goes to the platform as given; the compiled-in pictures (":/")
// never do.
TEST_F(IconFiles, FileNamesReachThePlatformAsGivenAndResourcesNever) {
  Put("2.ico", ico(smallDib()));
  TIcon icon;
  icon.LoadFromFile("2.ico");
  LoadIconResource(icon, "lumbra");
  EXPECT_THROW(icon.LoadFromFile("./2.ico"), EFOpenError);
  EXPECT_EQ(m.process.reads, (std::vector<std::string>{"2.ico", "./2.ico"}));
  EXPECT_EQ(icon.Width(), 32);
}

// The pictures shipped with the program decode, and the compiled-in ones
// are reachable without any setup by the caller.
TEST(ProgramResources, ShippedIconsAndTheSizerCursorDecode) {
  sim::SimMachine m;
  for (const char* name : {"1.ico", "2.ico", "3.ico", "lumbra.ico", "tray.ico"}) {
    m.process.files[name] = ShippedFile(name);
    TIcon icon;
    ASSERT_NO_THROW(icon.LoadFromFile(name)) << name;
    EXPECT_EQ(sizesOf(icon.Images()), (std::vector<QSize>{QSize(32, 32), QSize(16, 16)})) << name;
    EXPECT_EQ(qAlpha(icon.Image().pixel(16, 16)), 255) << name;
  }

  HCURSOR sizer = LoadCursorA(HInstance(), "SIZER");
  ASSERT_NE(sizer, 0u);
  EXPECT_EQ(IconHotSpot(sizer), (POINT{0, 0}));
  QImage cursor = IconImage(sizer);
  EXPECT_EQ(cursor.size(), QSize(32, 32));
  EXPECT_EQ(qAlpha(cursor.pixel(31, 31)), 0);  // transparent beyond the arrow

  TIcon window;
  LoadIconResource(window, "lumbra");
  EXPECT_EQ(window.Width(), 32);
  EXPECT_EQ(LoadResourceIcon("tray").width(), 32);
  EXPECT_TRUE(LoadResourceIcon("no-such-icon").isNull());
  EXPECT_THROW(LoadIconResource(window, "no-such-icon"), EFOpenError);
  EXPECT_EQ(window.Width(), 32);
}

}  // namespace
}  // namespace lumbra
