// The icon and cursor decoders: any bytes give pictures of a sane size or
// the class library's invalid-graphic error, never a crash.
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/gdi/graphics.h"
#include "platform/core/gdi/icofile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumbra;
  const std::vector<std::uint8_t> bytes(data, data + size);
  try {
    for (const QImage& image : DecodeIcoFile(bytes))
      if (image.isNull() || image.width() > kMaxIconSide || image.height() > kMaxIconSide) std::abort();
  } catch (const EInvalidGraphic&) {
  }
  try {
    POINT hot{};
    const QImage image = DecodeCursorFile(bytes, &hot);
    if (image.isNull() || image.width() > kMaxIconSide || image.height() > kMaxIconSide) std::abort();
  } catch (const EInvalidGraphic&) {
  }
  return 0;
}
