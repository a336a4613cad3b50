/*
 * Holds the colour conversions and the font, pen and brush state that the canvas draws with.
 * Setters return early when nothing would change and otherwise call Changed() once the new state
 * is in place. A font caches two things built on demand, the resolved QFont and a font handle;
 * changing its name, height or style drops both. Assigned fonts can share these caches through
 * shared pointers.
 */
#include "platform/core/gdi/gdi_objects.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <cstring>

namespace lumbra {

// ---------------------------------------------------------------- colours

TColor ColorToRGB(TColor c) {
  // The high bit marks a system colour whose low byte is the index: 0x8000000F is entry 15, the
  // button face. Other values are plain colours with blue in the high byte and red in the low one.
  if (!(c & 0x80000000)) return c & 0xFFFFFF;
  switch (c & 0xFF) {
    case 0: return 0xC0C0C0;   // scroll bar
    case 1: return 0x808000;   // desktop
    case 2: return 0x800000;   // active caption
    case 3: return 0x808080;   // inactive caption
    case 4: return 0xC0C0C0;   // menu
    case 5: return 0xFFFFFF;   // window
    case 6: return 0x000000;   // window frame
    case 7: return 0x000000;   // menu text
    case 8: return 0x000000;   // window text
    case 9: return 0xFFFFFF;   // caption text
    case 13: return 0x800000;  // highlight
    case 14: return 0xFFFFFF;  // highlight text
    case 15: return 0xC0C0C0;  // button face
    case 16: return 0x808080;  // button shadow
    case 17: return 0x808080;  // gray text
    case 18: return 0x000000;  // button text
    case 20: return 0xFFFFFF;  // button highlight
    case 21: return 0x000000;  // 3-D dark shadow
    case 22: return 0xDFDFDF;  // 3-D light
    case 23: return 0x000000;  // info text
    case 24: return 0xE1FFFF;  // info background
    default: return 0xC0C0C0;
  }
}

std::uint32_t ColorToQRgb(TColor c) {
  TColor rgb = ColorToRGB(c);
  // Swaps red and blue and makes the colour opaque: the highlight colour 0x800000 becomes
  // 0xFF000080.
  return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Drops the alpha, so the result can't be mistaken for a system colour.
TColor QRgbToColor(std::uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// ---------------------------------------------------------------- font, pen, brush

struct TFont::OwnedHandle {
  explicit OwnedHandle(HFONT h) : handle(h) {}
  // Fonts share one owner through a shared pointer, so the handle is freed when the last of them
  // lets go. Copying is forbidden because two owners would delete the same handle twice.
  ~OwnedHandle() { DeleteObject(handle); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HFONT handle;
};

TFont::TFont() = default;

void TFont::Assign(const TFont& other) {
  // Equal fonts with different handles still go on, so that the other's handle is taken over.
  if (*this == other && handle_ == other.handle_) return;
  // The QFont depends on name, height and style alone; when these match, the one already resolved
  // here stays valid.
  if (name_ != other.name_ || height_ != other.height_ || style_ != other.style_) resolved_ = other.resolved_;
  name_ = other.name_;
  height_ = other.height_;
  style_ = other.style_;
  color_ = other.color_;
  escapement_ = other.escapement_;
  handle_ = other.handle_;
  Changed();
}

// The handle describes the old font, and the angle goes with it: text turned through SetHandle
// runs level again after a change of name, height or style.
void TFont::dropHandle() {
  handle_.reset();
  escapement_ = 0;
}

HFONT TFont::Handle() const {
  if (!handle_) {
    LOGFONTA lf;
    lf.lfHeight = height_;
    lf.lfEscapement = escapement_;
    lf.lfOrientation = escapement_;
    lf.lfWeight = (style_ & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style_ & fsItalic) ? 1 : 0;
    lf.lfUnderline = (style_ & fsUnderline) ? 1 : 0;
    lf.lfStrikeOut = (style_ & fsStrikeOut) ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    // The record starts zeroed and at most 31 characters are copied, so the name stays terminated.
    std::strncpy(lf.lfFaceName, name_.c_str(), LF_FACESIZE - 1);
    // The font owns this handle, so callers must not delete it. With an empty name it is 0, and
    // that is kept too until the handle is dropped.
    handle_ = std::make_shared<const OwnedHandle>(CreateFontIndirectA(lf));
  }
  return handle_->handle;
}

// Takes ownership of the handle and reads name, height, style and angle from its record; the
// colour stays. An unknown handle leaves the font as it was.
void TFont::SetHandle(HFONT handle) {
  // Wrapping the same handle a second time would let the old owner delete it while the new one
  // still holds it.
  if (handle_ && handle_->handle == handle) return;
  LOGFONTA lf;
  if (GetObjectA(handle, sizeof lf, &lf) != static_cast<int>(sizeof lf)) return;
  std::string name(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  TFontStyles style = static_cast<TFontStyles>((lf.lfWeight >= FW_BOLD ? fsBold : 0) | (lf.lfItalic ? fsItalic : 0) |
                                               (lf.lfUnderline ? fsUnderline : 0) | (lf.lfStrikeOut ? fsStrikeOut : 0));
  if (name != name_ || lf.lfHeight != height_ || style != style_) resolved_.reset();
  name_ = name;
  height_ = lf.lfHeight;
  style_ = style;
  escapement_ = lf.lfEscapement;
  handle_ = std::make_shared<const OwnedHandle>(handle);
  Changed();
}

void TFont::SetName(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  resolved_.reset();
  dropHandle();
  Changed();
}

void TFont::SetHeight(int height) {
  if (height == height_) return;
  height_ = height;
  resolved_.reset();
  dropHandle();
  Changed();
}

int TFont::Size() const {
  // Height = -Size * 96 / 72, rounded as MulDiv does.
  double size = -static_cast<double>(height_) * 72.0 / 96.0;
  return static_cast<int>(std::lround(size));
}

// Size 8 gives 10.67, so height -11; Size() turns that into 8.25 and returns 8 again.
void TFont::SetSize(int points) { SetHeight(-static_cast<int>(std::lround(points * 96.0 / 72.0))); }

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  resolved_.reset();
  dropHandle();
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

namespace {
// The Windows faces the forms name, and what the Linux desktop has for them.
QString substituteFamily(const std::string& name) {
  if (name == "MS Sans Serif" || name == "Arial" || name == "Tahoma") return QStringLiteral("Liberation Sans");
  if (name == "Times New Roman") return QStringLiteral("Liberation Serif");
  if (name == "Courier New" || name == "Courier") return QStringLiteral("Liberation Mono");
  return QString::fromStdString(name);
}
}  // namespace

QFont TFont::ToQFont() const {
  if (resolved_) return *resolved_;
  QFont f(substituteFamily(name_));
  f.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::NoAntialias | QFont::PreferMatch));
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setKerning(false);
  // A negative height is the em size itself and a positive one the whole cell. Height 0 leaves
  // Qt's default size.
  if (height_ < 0) {
    f.setPixelSize(-height_);
  } else if (height_ > 0) {
    // Cell height includes the internal leading: scale the em down to fit.
    f.setPixelSize(height_);
    QFontMetrics m(f);
    // With height 16 and a measured 20, the em becomes 256 / 20 = 12. The lower limit of 1 keeps
    // the size valid for Qt.
    if (m.height() > height_) f.setPixelSize(std::max(1, height_ * height_ / m.height()));
  }
  f.setBold(style_ & fsBold);
  f.setItalic(style_ & fsItalic);
  f.setUnderline(style_ & fsUnderline);
  f.setStrikeOut(style_ & fsStrikeOut);
  // Colour and escapement are not part of the cached font; TextOut applies them, so changing them
  // needs no new QFont.
  resolved_ = std::make_shared<const QFont>(f);
  return f;
}

void TPen::SetColor(TColor c) {
  if (c == color_) return;
  color_ = c;
  Changed();
}
void TPen::SetWidth(int w) {
  if (w == width_) return;
  width_ = w;
  Changed();
}
void TPen::SetStyle(TPenStyle s) {
  if (s == style_) return;
  style_ = s;
  Changed();
}
void TBrush::SetColor(TColor c) {
  // The style is checked too, since choosing the same colour on a clear brush must still make it
  // solid.
  if (c == color_ && style_ == TBrushStyle::bsSolid) return;
  color_ = c;
  // Choosing a colour makes a clear brush solid again, as the class library does.
  style_ = TBrushStyle::bsSolid;
  Changed();
}
// Keeps the colour, so a brush can be cleared for a while and made solid again with it.
void TBrush::SetStyle(TBrushStyle s) {
  if (s == style_) return;
  style_ = s;
  Changed();
}

}  // namespace lumbra
