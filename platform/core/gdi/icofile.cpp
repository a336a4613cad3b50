// Windows icon (.ico) and cursor (.cur) files: a directory of pictures, each
// a BMP device-independent bitmap (colour rows, then a 1-bit AND mask, both
// bottom-up with rows padded to 4 bytes) or an embedded PNG. Everything read
// from the file is bounds-checked before use; the file is untrusted.
//
// A damaged directory refuses the file; a damaged picture is only passed
// over, so a file is judged by the pictures it shows.

#include "platform/core/gdi/icofile.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>

#include "platform/core/gdi/graphics.h"
#include "platform/core/kernel/own_process.h"

namespace lumbra {

namespace {

constexpr std::uint16_t kTypeIcon = 1;
constexpr std::uint16_t kTypeCursor = 2;
constexpr std::size_t kDirHeader = 6;
constexpr std::size_t kDirEntry = 16;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

[[noreturn]] void fail(const char* reason) { throw EInvalidIconData(reason); }

// A bounded view of the file; every read is checked against its end.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t size() const { return size_; }
  const std::uint8_t* data() const { return data_; }
  bool has(std::uint64_t offset, std::uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
  std::uint16_t u16(std::size_t off) const {
    if (!has(off, 2)) fail("truncated field");
    return static_cast<std::uint16_t>(data_[off] | (data_[off + 1] << 8));
  }
  std::uint32_t u32(std::size_t off) const {
    if (!has(off, 4)) fail("truncated field");
    return static_cast<std::uint32_t>(data_[off]) | (static_cast<std::uint32_t>(data_[off + 1]) << 8) |
           (static_cast<std::uint32_t>(data_[off + 2]) << 16) | (static_cast<std::uint32_t>(data_[off + 3]) << 24);
  }
  std::int32_t s32(std::size_t off) const { return static_cast<std::int32_t>(u32(off)); }
  std::uint32_t u32be(std::size_t off) const {
    if (!has(off, 4)) fail("truncated field");
    return (static_cast<std::uint32_t>(data_[off]) << 24) | (static_cast<std::uint32_t>(data_[off + 1]) << 16) |
           (static_cast<std::uint32_t>(data_[off + 2]) << 8) | static_cast<std::uint32_t>(data_[off + 3]);
  }
  Bytes slice(std::size_t off, std::size_t count) const {
    if (!has(off, count)) fail("image beyond the end of the file");
    return Bytes(data_ + off, count);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// What one picture is, read from its own header.
struct Picture {
  Bytes bytes;
  bool png = false;
  int width = 0;
  int height = 0;
  int depth = 0;  // bits per pixel
  // DIB layout.
  std::uint32_t headerSize = 0;
  std::uint32_t paletteCount = 0;
  std::uint64_t xorStride = 0;
  std::uint64_t andStride = 0;
  bool hasMask = true;
};

bool isPng(const Bytes& b) { return b.has(0, 8) && std::memcmp(b.data(), kPngSignature, 8) == 0; }

Picture probePng(const Bytes& b) {
  Picture p{b};
  p.png = true;
  // Signature, then the IHDR chunk: length 13, "IHDR", width, height, bit
  // depth, colour type, ...
  if (!b.has(0, 8 + 8 + 13)) fail("PNG header truncated");
  if (b.u32be(8) != 13 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) fail("PNG header missing");
  std::uint32_t w = b.u32be(16), h = b.u32be(20);
  if (w == 0 || h == 0 || w > kMaxIconSide || h > kMaxIconSide) fail("PNG size out of range");
  int bitDepth = b.data()[24];
  int channels = 0;
  switch (b.data()[25]) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // RGB
    case 3: channels = 1; break;  // palette
    case 4: channels = 2; break;  // grey + alpha
    case 6: channels = 4; break;  // RGBA
    default: fail("PNG colour type unknown");
  }
  if (bitDepth != 1 && bitDepth != 2 && bitDepth != 4 && bitDepth != 8 && bitDepth != 16) fail("PNG bit depth unknown");
  p.width = static_cast<int>(w);
  p.height = static_cast<int>(h);
  p.depth = bitDepth * channels;
  return p;
}

Picture probeDib(const Bytes& b) {
  Picture p{b};
  if (!b.has(0, 40)) fail("bitmap header truncated");
  p.headerSize = b.u32(0);
  // 40: BITMAPINFOHEADER; 108 and 124 extend it. The old 12-byte core header
  // never occurs in icons.
  if (p.headerSize < 40) fail("bitmap header unsupported");
  if (!b.has(0, p.headerSize)) fail("bitmap header truncated");
  std::int32_t w = b.s32(4);
  std::int32_t h2 = b.s32(8);  // colour rows and mask rows together
  std::uint16_t bpp = b.u16(14);
  std::uint32_t compression = b.u32(16);
  std::uint32_t clrUsed = b.u32(32);
  if (w <= 0 || w > kMaxIconSide) fail("bitmap width out of range");
  if (h2 <= 0 || h2 % 2 != 0 || h2 / 2 > kMaxIconSide) fail("bitmap height out of range");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) fail("bitmap colour depth unsupported");
  if (compression != 0) fail("bitmap compression unsupported");
  if (bpp <= 8) {
    std::uint32_t full = 1u << bpp;
    if (clrUsed > full) fail("palette larger than the colour depth allows");
    p.paletteCount = clrUsed ? clrUsed : full;
  } else {
    // A true-colour bitmap may still carry an (unused) colour table.
    if (clrUsed > 256) fail("palette too large");
    p.paletteCount = clrUsed;
  }
  p.width = w;
  p.height = h2 / 2;
  p.depth = bpp;
  p.xorStride = ((static_cast<std::uint64_t>(w) * bpp + 31) / 32) * 4;
  p.andStride = ((static_cast<std::uint64_t>(w) + 31) / 32) * 4;
  const std::uint64_t coloursEnd = static_cast<std::uint64_t>(p.headerSize) + std::uint64_t{p.paletteCount} * 4 +
                                   p.xorStride * static_cast<std::uint64_t>(p.height);
  const std::uint64_t maskEnd = coloursEnd + p.andStride * static_cast<std::uint64_t>(p.height);
  if (maskEnd > b.size()) {
    // Today's tools often leave the mask out of a 32-bit picture: its alpha
    // channel already says what is transparent.
    if (bpp != 32 || coloursEnd > b.size()) fail("bitmap data truncated");
    p.hasMask = false;
  }
  return p;
}

QImage decodePng(const Picture& p) {
  QImage img = QImage::fromData(p.bytes.data(), static_cast<int>(p.bytes.size()), "PNG");
  if (img.isNull()) fail("PNG image could not be decoded");
  if (img.width() != p.width || img.height() != p.height) fail("PNG size differs from its header");
  return img.convertToFormat(QImage::Format_ARGB32);
}

QImage decodeDib(const Picture& p) {
  const std::uint8_t* base = p.bytes.data();
  const std::uint8_t* palette = base + p.headerSize;
  const std::uint8_t* colours = palette + std::size_t{p.paletteCount} * 4;
  const std::uint8_t* mask = colours + p.xorStride * static_cast<std::uint64_t>(p.height);
  const int w = p.width, h = p.height, bpp = p.depth;

  auto paletteRgb = [&](std::uint32_t index) -> std::uint32_t {
    // An index past the table (a short palette) shows black.
    if (index >= p.paletteCount) return 0;
    const std::uint8_t* e = palette + std::size_t{index} * 4;
    return (std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0];
  };

  // A 32-bit picture whose alpha bytes are all zero predates alpha: its
  // transparency is in the mask like the others.
  bool useAlpha = false;
  if (bpp == 32) {
    for (int y = 0; y < h && !useAlpha; ++y) {
      const std::uint8_t* row = colours + p.xorStride * static_cast<std::uint64_t>(y);
      for (int x = 0; x < w; ++x)
        if (row[std::size_t(x) * 4 + 3] != 0) {
          useAlpha = true;
          break;
        }
    }
  }

  QImage out(w, h, QImage::Format_ARGB32);
  if (out.isNull()) fail("picture too large");
  for (int y = 0; y < h; ++y) {
    const std::uint64_t src = static_cast<std::uint64_t>(h - 1 - y);  // rows are stored bottom-up
    const std::uint8_t* row = colours + p.xorStride * src;
    const std::uint8_t* mrow = mask + p.andStride * src;
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const std::size_t ux = static_cast<std::size_t>(x);
      std::uint32_t rgb = 0;
      std::uint32_t alpha = 0xFF;
      switch (bpp) {
        case 1: rgb = paletteRgb((row[ux >> 3] >> (7 - (ux & 7))) & 1); break;
        case 4: rgb = paletteRgb((row[ux >> 1] >> ((ux & 1) ? 0 : 4)) & 0xF); break;
        case 8: rgb = paletteRgb(row[ux]); break;
        case 24:
          rgb = (std::uint32_t{row[ux * 3 + 2]} << 16) | (std::uint32_t{row[ux * 3 + 1]} << 8) | row[ux * 3];
          break;
        default:
          rgb = (std::uint32_t{row[ux * 4 + 2]} << 16) | (std::uint32_t{row[ux * 4 + 1]} << 8) | row[ux * 4];
          alpha = row[ux * 4 + 3];
          break;
      }
      if (useAlpha) {
        dst[x] = (alpha << 24) | rgb;
      } else {
        // Without alpha or mask nothing says a pixel is transparent.
        bool transparent = p.hasMask && ((mrow[ux >> 3] >> (7 - (ux & 7))) & 1);
        // Mask set over a non-black colour inverts the screen on Windows;
        // with nothing beneath to invert it shows as transparent.
        dst[x] = transparent ? 0u : (0xFF000000u | rgb);
      }
    }
  }
  return out;
}

// One picture of the file, as the directory places it and its own header
// describes it.
struct Candidate {
  int index;  // in the directory
  Picture picture;
  POINT hot;  // a cursor's hot spot, where an icon keeps planes and depth
};

// Why pictures were passed over: when none is left, the file is refused with
// the reason of the first one in the directory.
class Damage {
 public:
  void note(int index, const EInvalidIconData& e) {
    if (index >= first_) return;
    first_ = index;
    reason_ = e.Reason();
  }
  [[noreturn]] void refuse() const { fail(reason_.c_str()); }

 private:
  int first_ = std::numeric_limits<int>::max();
  std::string reason_;
};

// The directory's pictures whose headers read, preferred first: largest,
// then deepest, then first in the file. Those of one size end up together.
std::vector<Candidate> readDirectory(const Bytes& b, std::uint16_t expectedType, Damage& damage) {
  if (!b.has(0, kDirHeader)) fail("file too short");
  if (b.u16(0) != 0) fail("reserved field not zero");
  std::uint16_t type = b.u16(2);
  if (type != expectedType) fail(expectedType == kTypeIcon ? "not an icon file" : "not a cursor file");
  std::uint16_t count = b.u16(4);
  if (count == 0) fail("no pictures");
  const std::uint64_t dirEnd = kDirHeader + std::uint64_t{count} * kDirEntry;
  if (!b.has(0, dirEnd)) fail("directory truncated");

  std::vector<Candidate> found;
  for (int i = 0; i < count; ++i) {
    const std::size_t e = kDirHeader + static_cast<std::size_t>(i) * kDirEntry;
    std::uint32_t length = b.u32(e + 8);
    std::uint32_t offset = b.u32(e + 12);
    if (length == 0) fail("empty picture");
    if (offset < dirEnd) fail("picture overlaps the directory");
    Bytes img = b.slice(offset, length);
    try {
      found.push_back(Candidate{i, isPng(img) ? probePng(img) : probeDib(img), POINT{b.u16(e + 4), b.u16(e + 6)}});
    } catch (const EInvalidIconData& bad) {
      damage.note(i, bad);
    }
  }
  auto rank = [](const Candidate& c) {
    return std::tuple(static_cast<std::int64_t>(c.picture.width) * c.picture.height, c.picture.width, c.picture.depth);
  };
  std::stable_sort(found.begin(), found.end(),
                   [&](const Candidate& a, const Candidate& b) { return rank(a) > rank(b); });
  return found;
}

QImage decodePicture(const Picture& p) { return p.png ? decodePng(p) : decodeDib(p); }

// One picture of each size: the first of that size that decodes.
std::vector<QImage> decodeIcon(const std::vector<std::uint8_t>& file) {
  Damage damage;
  std::vector<QImage> pictures;
  for (const Candidate& c : readDirectory(Bytes(file.data(), file.size()), kTypeIcon, damage)) {
    if (!pictures.empty() && pictures.back().size() == QSize(c.picture.width, c.picture.height)) continue;
    try {
      pictures.push_back(decodePicture(c.picture));
    } catch (const EInvalidIconData& bad) {
      damage.note(c.index, bad);
    }
  }
  if (pictures.empty()) damage.refuse();
  return pictures;
}

struct Cursor {
  QImage image;
  POINT hotSpot;
};

Cursor decodeCursor(const std::vector<std::uint8_t>& file) {
  Damage damage;
  for (const Candidate& c : readDirectory(Bytes(file.data(), file.size()), kTypeCursor, damage)) {
    try {
      QImage image = decodePicture(c.picture);
      if (c.hot.x >= image.width() || c.hot.y >= image.height()) fail("hot spot outside the picture");
      return Cursor{image, c.hot};
    } catch (const EInvalidIconData& bad) {
      damage.note(c.index, bad);
    }
  }
  damage.refuse();
}

std::vector<std::uint8_t> readResource(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) throw EFOpenError(Format(kCannotOpenFileText, path));
  if (f.size() > kMaxIconFileBytes) fail("file too large");
  QByteArray data = f.readAll();
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

// A file named by a local path (bytes as given, relative to the current
// directory), through the platform: it may keep what it read before. A bare
// name the current directory lacks is the program's own copy of that file,
// so the tray's pictures are found wherever the program was started.
std::vector<std::uint8_t> readLocalFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (ReadProgramFile(path, static_cast<DWORD>(kMaxIconFileBytes), bytes)) return bytes;
  if (GetLastError() == ERROR_FILE_TOO_LARGE) fail("file too large");
  // A read that fails after the open is reported as a file that can't be
  // opened: to the icon's user both mean there is nothing to read.
  throw EFOpenError(Format(kCannotOpenFileText, path));
}

}  // namespace

// The tray's picture is read from its file on every sampling tick, and it
// is nearly always the same few files: the pictures of the last few icon
// files decoded are remembered by their whole contents, so reading a file
// is still done each time but decoding the same bytes again is not.
// Decoding is a pure function of the bytes; failures are never remembered.
std::vector<QImage> DecodeIcoFile(const std::vector<std::uint8_t>& bytes) {
  struct Recent {
    std::vector<std::uint8_t> bytes;
    std::vector<QImage> pictures;
  };
  constexpr std::size_t kKept = 4;
  constexpr std::size_t kLargestKept = 64 * 1024;
  // Only the user-interface thread decodes icons: no lock.
  static std::vector<Recent> recent;  // newest last
  for (std::size_t i = 0; i < recent.size(); ++i) {
    if (recent[i].bytes != bytes) continue;
    std::vector<QImage> pictures = recent[i].pictures;
    std::rotate(recent.begin() + static_cast<std::ptrdiff_t>(i), recent.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                recent.end());
    return pictures;
  }
  std::vector<QImage> pictures = decodeIcon(bytes);
  if (bytes.size() <= kLargestKept) {
    if (recent.size() == kKept) recent.erase(recent.begin());
    recent.push_back(Recent{bytes, pictures});
  }
  return pictures;
}

QImage DecodeCursorFile(const std::vector<std::uint8_t>& bytes, POINT* hotSpot) {
  Cursor c = decodeCursor(bytes);
  if (hotSpot) *hotSpot = c.hotSpot;
  return c.image;
}

void TIcon::LoadFromFile(const std::string& path) {
  // ":/" names the program's own resources; anything else is a file.
  std::vector<std::uint8_t> bytes = path.rfind(":/", 0) == 0 ? readResource(path) : readLocalFile(path);
  LoadFromBytes(bytes);
}

}  // namespace lumbra
