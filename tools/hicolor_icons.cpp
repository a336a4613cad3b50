// Build-time tool: draws the desktop's application icons (hicolor PNGs)
// from the program's own window icon file, decoded by the program's own
// icon reader.
//
//   lumbra_hicolor_icons ICON_FILE OUT_DIR SIZE...
//
// writes OUT_DIR/<size>x<size>/apps/lumbra.png for each size. The icon's
// pictures are small pixel art: each size is drawn from the largest picture
// whose side divides it, enlarged by whole pixels so the edges stay sharp;
// a size no picture divides is refused.
#include <QDir>
#include <QImage>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/gdi/pictures.h"

namespace {

constexpr const char* kIconName = "lumbra.png";

std::vector<std::uint8_t> readAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The largest square picture whose side divides `size`; null when none.
const QImage* sourceFor(const std::vector<QImage>& pictures, int size) {
  const QImage* best = nullptr;
  for (const QImage& p : pictures) {
    if (p.width() != p.height() || size % p.width() != 0) continue;
    if (!best || p.width() > best->width()) best = &p;
  }
  return best;
}

bool writeSize(const std::vector<QImage>& pictures, const QString& outDir, int size) {
  const QImage* source = sourceFor(pictures, size);
  if (!source) {
    std::fprintf(stderr, "hicolor_icons: no picture of the icon divides %d\n", size);
    return false;
  }
  const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "hicolor_icons: cannot make %s\n", qPrintable(dir));
    return false;
  }
  const QImage image = source->convertToFormat(QImage::Format_ARGB32).scaled(size, size, Qt::IgnoreAspectRatio,
                                                                            Qt::FastTransformation);
  const QString path = dir + QLatin1Char('/') + QLatin1String(kIconName);
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "hicolor_icons: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s ICON_FILE OUT_DIR SIZE...\n", argv[0]);
    return 2;
  }
  const std::vector<std::uint8_t> bytes = readAll(argv[1]);
  std::vector<QImage> pictures;
  try {
    pictures = lumbra::DecodeIcoFile(bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hicolor_icons: %s: %s\n", argv[1], e.what());
    return 1;
  }
  const QString outDir = QString::fromLocal8Bit(argv[2]);
  for (int i = 3; i < argc; ++i) {
    if (!writeSize(pictures, outDir, std::stoi(argv[i]))) return 1;
  }
  return 0;
}
