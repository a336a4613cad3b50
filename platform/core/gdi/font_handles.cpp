#include "platform/core/gdi/font_handles.h"

#include "platform/core/handle_counter.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace lumbra {

namespace {

// Font handles sit in their own number range so that a handle of another
// kind given to GetObjectA is not mistaken for a font.
constexpr HGDIOBJ kFirstFontHandle = 0x0A000010;

struct FontTable {
  std::unordered_map<HGDIOBJ, LOGFONTA> fonts;
  HandleCounter handles{kFirstFontHandle};
};

FontTable& table() {
  static FontTable t;
  return t;
}

}  // namespace

HFONT CreateFontIndirectA(const LOGFONTA& lf) {
  if (lf.lfFaceName[0] == '\0') return 0;
  FontTable& t = table();
  HFONT h = t.handles.Take();
  LOGFONTA stored = lf;
  stored.lfFaceName[LF_FACESIZE - 1] = '\0';
  t.fonts.emplace(h, stored);
  return h;
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
  const auto& fonts = table().fonts;
  auto it = fonts.find(object);
  if (it == fonts.end() || size <= 0 || !out) return 0;
  const int n = std::min(size, static_cast<int>(sizeof(LOGFONTA)));
  std::memcpy(out, &it->second, static_cast<std::size_t>(n));
  return n;
}

BOOL DeleteObject(HGDIOBJ object) { return table().fonts.erase(object) ? TRUE : FALSE; }

std::size_t FontHandleCount() { return table().fonts.size(); }

}  // namespace lumbra
