/*
 * Draws on QImage pictures in the manner of GDI, and keeps the fonts, pens, brushes, bitmaps and
 * icon handles that go with it. A canvas borrows its target image and adds its origin to the
 * coordinates it is given, while its clip rectangle is in the target's own coordinates. Some
 * operations go through a QPainter that is opened on first need and stays open; others write the
 * pixels themselves and must end that painter with Flush first. A bitmap does the same for its
 * canvas before its picture is handed out or replaced. Icon handles are keys into one table shared
 * by the whole process.
 */
#include "platform/core/graphics.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "platform/core/reset.h"
#include "platform/core/text.h"

namespace lumbra {

// ---------------------------------------------------------------- colours

TColor ColorToRGB(TColor c) {
  // The top bit marks a system colour, whose index is the low byte; otherwise the low 24 bits are
  // blue, green, red from the top down. The table answers in that order too: index 24 gives
  // 0xE1FFFF, which is red 0xFF, green 0xFF and blue 0xE1.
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
  // Red and blue change places and alpha is made full: 0xE1FFFF becomes 0xFFFFFFE1.
  return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Alpha is dropped: 0xFF112233 gives 0x332211.
TColor QRgbToColor(std::uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// ---------------------------------------------------------------- font, pen, brush

TFont::TFont() = default;

void TFont::Assign(const TFont& other) {
  if (*this == other) return;
  // The cached QFont depends on name, height and style but not on colour. If one of the three
  // differs, the other font's cache is shared, or left null to be built on the next ToQFont; a
  // change of colour alone keeps the cache already here.
  if (name_ != other.name_ || height_ != other.height_ || style_ != other.style_) resolved_ = other.resolved_;
  name_ = other.name_;
  height_ = other.height_;
  style_ = other.style_;
  color_ = other.color_;
  Changed();
}

void TFont::SetName(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  resolved_.reset();
  Changed();
}

void TFont::SetHeight(int height) {
  if (height == height_) return;
  height_ = height;
  resolved_.reset();
  Changed();
}

int TFont::Size() const {
  // Height = -Size * 96 / 72, rounded as MulDiv does.
  double size = -static_cast<double>(height_) * 72.0 / 96.0;
  // Height -11 gives 8.25 and so 8 points. A positive height, which measures the cell, comes out
  // as a negative size.
  return static_cast<int>(std::lround(size));
}

// 8 points are 10.67 pixels, stored as height -11, which Size() turns back into 8.
void TFont::SetSize(int points) { SetHeight(-static_cast<int>(std::lround(points * 96.0 / 72.0))); }

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  resolved_.reset();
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
  // The match is exact, case included; a name not listed goes to Qt as it stands.
  if (name == "MS Sans Serif" || name == "Arial" || name == "Tahoma") return QStringLiteral("Liberation Sans");
  if (name == "Times New Roman") return QStringLiteral("Liberation Serif");
  if (name == "Courier New" || name == "Courier") return QStringLiteral("Liberation Mono");
  return QString::fromStdString(name);
}
}  // namespace

QFont TFont::ToQFont() const {
  // Any setter that changes what goes into the QFont has to reset resolved_, or this line keeps
  // returning the font as it was.
  if (resolved_) return *resolved_;
  QFont f(substituteFamily(name_));
  f.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::NoAntialias | QFont::PreferMatch));
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setKerning(false);
  // A negative height is the em size in pixels and a positive one the whole cell. Zero sets no
  // pixel size, so Qt's default stays.
  if (height_ < 0) {
    f.setPixelSize(-height_);
  } else if (height_ > 0) {
    // Cell height includes the internal leading: scale the em down to fit.
    f.setPixelSize(height_);
    QFontMetrics m(f);
    // For height 16 and a measured cell of 19 the em becomes 16 * 16 / 19 = 13 pixels. The lower
    // bound of 1 is there because Qt refuses a pixel size of 0.
    if (m.height() > height_) f.setPixelSize(std::max(1, height_ * height_ / m.height()));
  }
  f.setBold(style_ & fsBold);
  f.setItalic(style_ & fsItalic);
  f.setUnderline(style_ & fsUnderline);
  f.setStrikeOut(style_ & fsStrikeOut);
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
  // The same colour is no reason to return while the brush is clear: setting it must still make
  // the brush solid.
  if (c == color_ && style_ == TBrushStyle::bsSolid) return;
  color_ = c;
  // Choosing a colour makes a clear brush solid again, as the class library does.
  style_ = TBrushStyle::bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle s) {
  if (s == style_) return;
  style_ = s;
  Changed();
}

// ---------------------------------------------------------------- canvas

TCanvas::TCanvas() = default;
TCanvas::TCanvas(QImage* target) : target_(target) {}
TCanvas::~TCanvas() { Flush(); }

void TCanvas::SetTarget(QImage* target) {
  // The painter has to end on the old picture before the pointer changes; the next painter() call
  // opens one on the new picture.
  Flush();
  target_ = target;
}

// Ends the open painter, if there is one, so that the image can be written, read or replaced
// directly. References obtained from painter() are dead afterwards.
void TCanvas::Flush() {
  if (painter_) {
    painter_->end();
    painter_.reset();
  }
}

// Opens the painter on first use and leaves it open for later calls; target_ must not be null. The
// clip is applied on each call because SetClipRect and ClearClip only record it.
QPainter& TCanvas::painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(target_);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, false);
  }
  applyClip(*painter_);
  return *painter_;
}

void TCanvas::applyClip(QPainter& p) {
  if (clipped_)
    p.setClipRect(QRect(clip_.left, clip_.top, clip_.width(), clip_.height()));
  else
    p.setClipping(false);
}

void TCanvas::SetOrigin(int x, int y) { origin_ = POINT{x, y}; }

// The rectangle is in target coordinates: the origin is not added, and moving the origin later
// does not move the clip.
void TCanvas::SetClipRect(const TRect& r) {
  clipped_ = true;
  clip_ = r;
}

void TCanvas::ClearClip() { clipped_ = false; }

// Rectangles and copies on 32-bit pictures are written straight into the
// pixels, as QPainter would store them (other formats go through it): beginning and ending a painter costs
// more than a small fill, and bevels, panels and the traffic graph are drawn
// from lines, fills and copies.
bool TCanvas::direct() const {
  if (!target_) return false;
  const QImage::Format f = target_->format();
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// Cuts r, in target coordinates, to the picture and the clip, which is what keeps the direct
// writes inside the pixel buffer. On a 100 by 50 picture without a clip, a 20 by 20 square at (90,
// 40) becomes 10 by 10. The result may be empty.
QRect TCanvas::paintable(const QRect& r) const {
  QRect out = r & QRect(0, 0, target_->width(), target_->height());
  if (clipped_) out &= QRect(clip_.left, clip_.top, clip_.width(), clip_.height());
  return out;
}

void TCanvas::fill(const QRect& r, TColor color) {
  if (!direct()) {
    painter().fillRect(r, QColor::fromRgb(ColorToQRgb(color)));
    return;
  }
  const QRect d = paintable(r);
  if (d.isEmpty()) return;
  // Earlier painter output must be finished before the pixels are written, so that this fill lands
  // on top of it.
  Flush();
  const QRgb rgb = ColorToQRgb(color) | 0xFF000000u;  // an opaque colour, as a QColor from it is
  const qsizetype stride = target_->bytesPerLine();
  // bits() detaches an image whose data is shared, which can move the pixels, so the pointer is
  // fetched for each fill and not kept.
  uchar* bits = target_->bits();
  for (int y = d.top(); y <= d.bottom(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(bits + stride * y);
    std::fill(row + d.left(), row + d.left() + d.width(), rgb);
  }
}

bool TCanvas::inClip(int tx, int ty) const {
  if (!target_ || tx < 0 || ty < 0 || tx >= target_->width() || ty >= target_->height()) return false;
  return !clipped_ || clip_.contains(tx, ty);
}

void TCanvas::plot(int x, int y, std::uint32_t argb) {
  int tx = x + origin_.x, ty = y + origin_.y;
  if (!inClip(tx, ty)) return;
  Flush();
  target_->setPixel(tx, ty, argb);
}

void TCanvas::MoveTo(int x, int y) { penPos_ = POINT{x, y}; }

void TCanvas::LineTo(int x, int y) {
  // Bresenham from the pen position up to, but not including, the end point.
  if (target_ && pen_.Style() != TPenStyle::psClear) {
    Flush();
    const std::uint32_t argb = ColorToQRgb(pen_.Color());
    // Where pixels may go: the picture, within the clip rectangle.
    const QRect area = paintable(QRect(0, 0, target_->width(), target_->height()));
    // right and bottom are made exclusive; QRect::right() is left + width - 1, hence the + 1.
    const int left = area.left(), top = area.top(), right = area.right() + 1, bottom = area.bottom() + 1;
    // The 32-bit formats are written directly, as setPixel would store the
    // colour; lines are most of what bevels and the traffic graph draw.
    const QImage::Format format = target_->format();
    const std::uint32_t value = format == QImage::Format_RGB32                    ? (0xFF000000u | argb)
                                : format == QImage::Format_ARGB32_Premultiplied ? qPremultiply(argb)
                                                                                 : argb;
    // Null when the format can't be written directly or nothing is visible. The line then takes
    // the general loop below, which tests each pixel against the area.
    uchar* const bits = direct() && !area.isEmpty() ? target_->bits() : nullptr;
    const qsizetype stride = target_->bytesPerLine();
    auto row = [&](int ty) { return reinterpret_cast<std::uint32_t*>(bits + stride * ty); };
    int x0 = penPos_.x + origin_.x, y0 = penPos_.y + origin_.y;
    const int x1 = x + origin_.x, y1 = y + origin_.y;
    // From 5 to 2 the pixels are 5, 4 and 3, so the half-open range is from = 2 + 1 = 3 to 5 + 1 =
    // 6. Clamping the range afterwards cuts it to the visible part.
    if (bits && y0 == y1 && x0 != x1) {
      // Horizontal: x0 up to x1, end excluded, in either direction.
      int from = x0 < x1 ? x0 : x1 + 1, to = x0 < x1 ? x1 : x0 + 1;
      from = std::max(from, left);
      to = std::min(to, right);
      if (y0 >= top && y0 < bottom && from < to) std::fill(row(y0) + from, row(y0) + to, value);
    } else if (bits && x0 == x1 && y0 != y1) {
      int from = y0 < y1 ? y0 : y1 + 1, to = y0 < y1 ? y1 : y0 + 1;
      from = std::max(from, top);
      to = std::min(to, bottom);
      if (x0 >= left && x0 < right)
        for (int ty = from; ty < to; ++ty) row(ty)[x0] = value;
    } else {
      // dy is held negative, so err can take both steps by addition. From (0,0) to (3,1): dx = 3,
      // dy = -1, err = 2. The first pass plots (0,0) and steps x only, since 4 > 3; the second
      // plots (1,0) and steps both; the third plots (2,1) and reaches the end. Equal end points
      // plot nothing.
      const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
      const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
      int err = dx + dy;
      while (!(x0 == x1 && y0 == y1)) {
        if (x0 >= left && x0 < right && y0 >= top && y0 < bottom) {
          if (bits)
            row(y0)[x0] = value;
          else
            target_->setPixel(x0, y0, argb);
        }
        const int e2 = 2 * err;
        if (e2 >= dy) {
          err += dy;
          x0 += sx;
        }
        if (e2 <= dx) {
          err += dx;
          y0 += sy;
        }
      }
    }
  }
  // The pen moves even when nothing was drawn, so a chain of LineTo calls continues from the right
  // point.
  penPos_ = POINT{x, y};
}

void TCanvas::FillRect(const TRect& r) {
  if (!target_ || r.width() <= 0 || r.height() <= 0) return;
  if (brush_.Style() == TBrushStyle::bsClear) return;
  fill(QRect(r.left + origin_.x, r.top + origin_.y, r.width(), r.height()), brush_.Color());
}

void TCanvas::FrameRect(const TRect& r) {
  if (!target_ || r.width() <= 0 || r.height() <= 0) return;
  const int l = r.left + origin_.x, t = r.top + origin_.y;
  // Four strips one pixel thick, all inside r, in the brush's colour and not the pen's. They
  // overlap at the corners, which doesn't show because fills are opaque.
  const QRect sides[] = {QRect(l, t, r.width(), 1), QRect(l, t + r.height() - 1, r.width(), 1), QRect(l, t, 1, r.height()),
                         QRect(l + r.width() - 1, t, 1, r.height())};
  for (const QRect& side : sides) fill(side, brush_.Color());
}

void TCanvas::Rectangle(int l, int t, int r, int b) {
  if (!target_ || r <= l || b <= t) return;
  // r and b are exclusive. The inside is filled first because the border lies within the same box
  // and is painted over it.
  if (brush_.Style() != TBrushStyle::bsClear) fill(QRect(l + origin_.x, t + origin_.y, r - l, b - t), brush_.Color());
  if (pen_.Style() != TPenStyle::psClear) {
    // A width below 1 counts as 1. With width 3, a box from 0 to 10 has border columns 0 to 2 and
    // 7 to 9.
    int w = std::max(1, pen_.Width());
    int x = l + origin_.x, y = t + origin_.y;
    fill(QRect(x, y, r - l, w), pen_.Color());
    fill(QRect(x, y + (b - t) - w, r - l, w), pen_.Color());
    fill(QRect(x, y, w, b - t), pen_.Color());
    fill(QRect(x + (r - l) - w, y, w, b - t), pen_.Color());
  }
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  if (!target_ || points.empty()) return;
  QPainter& p = painter();
  QPolygon poly;
  for (auto& pt : points) poly << QPoint(pt.x + origin_.x, pt.y + origin_.y);
  // Width 0 is Qt's cosmetic pen, one pixel wide; the pen's own width is not used here. Pen and
  // brush are both set because the painter stays open and still has those of earlier calls.
  p.setPen(pen_.Style() == TPenStyle::psClear ? QPen(Qt::NoPen) : QPen(QColor::fromRgb(ColorToQRgb(pen_.Color())), 0));
  p.setBrush(brush_.Style() == TBrushStyle::bsClear ? QBrush(Qt::NoBrush)
                                                    : QBrush(QColor::fromRgb(ColorToQRgb(brush_.Color()))));
  p.drawPolygon(poly);
}

int TCanvas::TextWidth(const std::string& text) {
  QFontMetrics m(font_.ToQFont());
  return m.horizontalAdvance(ToQString(text));
}

// The font's line height, whatever the text, so an empty string has a height too.
int TCanvas::TextHeight(const std::string& /*text*/) {
  QFontMetrics m(font_.ToQFont());
  return m.height();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  if (!target_) return;
  QPainter& p = painter();
  QFont f = font_.ToQFont();
  p.setFont(f);
  QFontMetrics m(f);
  QString s = ToQString(text);
  int w = m.horizontalAdvance(s);
  int tx = x + origin_.x, ty = y + origin_.y;
  if (brush_.Style() != TBrushStyle::bsClear)
    p.fillRect(QRect(tx, ty, w, m.height()), QColor::fromRgb(ColorToQRgb(brush_.Color())));
  p.setPen(QColor::fromRgb(ColorToQRgb(font_.Color())));
  // y is the top of the text cell while drawText wants the baseline, so the ascent is added.
  p.drawText(tx, ty + m.ascent(), s);
  // Stored without the origin, because LineTo adds it when it draws.
  penPos_ = POINT{x + w, y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  bool wasClipped = clipped_;
  TRect old = clip_;
  TRect target{r.left + origin_.x, r.top + origin_.y, r.right + origin_.x, r.bottom + origin_.y};
  // An outer clip still holds: the new one can only be narrower.
  if (clipped_) {
    target.left = std::max(target.left, clip_.left);
    target.top = std::max(target.top, clip_.top);
    target.right = std::min(target.right, clip_.right);
    target.bottom = std::min(target.bottom, clip_.bottom);
  }
  SetClipRect(target);
  // The background covers all of r, after which the brush is made clear so that TextOut doesn't
  // paint its own box behind the text.
  if (brush_.Style() != TBrushStyle::bsClear) FillRect(r);
  TBrushStyle bs = brush_.Style();
  TColor bc = brush_.Color();
  brush_.SetStyle(TBrushStyle::bsClear);
  TextOut(x, y, text);
  // SetColor also turns the cleared brush solid, so this one call restores both colour and style.
  if (bs == TBrushStyle::bsSolid) brush_.SetColor(bc);
  // An open painter still has the narrow clip at this point; the next painter() call applies the
  // restored one.
  clipped_ = wasClipped;
  clip_ = old;
}

// Strips the markers, splits the text into lines, then either measures them or places and paints
// them. The result is the height of all lines, including those not painted. With DT_CALCRECT only
// r changes and nothing is drawn.
int TCanvas::DrawText(const std::string& text, TRect& r, UINT format) {
  QFont f = font_.ToQFont();
  QFontMetrics m(f);
  // Strip the accelerator markers, remembering which character to underline.
  const QString all = ToQString(text);
  QString shown;
  int underline = -1;
  for (qsizetype i = 0; i < all.size(); ++i) {
    const QChar c = all[i];
    // A doubled marker shows one "&", a single one marks the next character, and the last mark
    // wins. "&File && E&xit" shows as "File & Exit" with underline = 8, the x. A single marker at
    // the very end is dropped.
    if (!(format & DT_NOPREFIX) && c == QLatin1Char('&')) {
      if (i + 1 < all.size() && all[i + 1] == QLatin1Char('&')) {
        shown += QLatin1Char('&');
        ++i;
        continue;
      }
      if (i + 1 < all.size()) underline = static_cast<int>(shown.size());
      continue;
    }
    shown += c;
  }
  // Lines: break on newlines, and on words when asked.
  QStringList lines;
  QStringList paragraphs = (format & DT_SINGLELINE) ? QStringList{shown} : shown.split(QLatin1Char('\n'));
  for (const QString& para : paragraphs) {
    if (!(format & DT_WORDBREAK) || r.width() <= 0) {
      lines << para;
      continue;
    }
    QString line;
    for (const QString& word : para.split(QLatin1Char(' '))) {
      QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      // A word wider than r is not broken but gets a line to itself; the isEmpty test keeps an
      // empty line from being put before it.
      if (!line.isEmpty() && m.horizontalAdvance(candidate) > r.width()) {
        lines << line;
        line = word;
      } else {
        line = candidate;
      }
    }
    lines << line;
  }
  int lineHeight = m.height();
  int total = lineHeight * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int width = 0;
    for (const QString& l : lines) width = std::max(width, static_cast<int>(m.horizontalAdvance(l)));
    r.right = r.left + width;
    r.bottom = r.top + total;
    return total;
  }
  // Nothing to show (panels without a caption): no painter is needed.
  if (!target_ || shown.isEmpty()) return total;
  // Where text may appear: the picture, the clip rectangle and, unless
  // DT_NOCLIP, the formatting rectangle.
  QRect area(0, 0, target_->width(), target_->height());
  if (clipped_) area &= QRect(clip_.left, clip_.top, clip_.width(), clip_.height());
  if (!(format & DT_NOCLIP)) area &= QRect(r.left + origin_.x, r.top + origin_.y, r.width(), r.height());
  int y = r.top;
  if (format & DT_SINGLELINE) {
    // These two flags count only for a single line, and DT_BOTTOM wins if both are set. In a
    // height of 20 a line of 14 starts 3 below the top.
    if (format & DT_VCENTER) y = r.top + (r.height() - lineHeight) / 2;
    if (format & DT_BOTTOM) y = r.bottom - lineHeight;
  }
  // A line is drawn only if it can leave a mark inside that area: blank
  // lines leave none, and a line's glyphs stay within its box widened by a
  // line height each way (overhangs are far smaller). Repaints of a small
  // part of a window then skip the painter for the captions around it.
  struct Placed {
    QString text;
    int x, y;
    int underlined;  // the character to underline in this line, or -1
  };
  std::vector<Placed> placed;
  int offset = 0;
  for (const QString& l : lines) {
    // offset is where this line begins within the shown text, and the + 1 below stands for the
    // space or newline dropped at the break. With "ab cd" broken in two, the second line begins at
    // 3, so underline = 4 falls on its index 1.
    const bool underlined = underline >= offset && underline < offset + l.size();
    const bool blank = std::all_of(l.begin(), l.end(), [](QChar c) { return c == QLatin1Char(' '); });
    if (!area.isEmpty() && (underlined || !blank)) {
      int w = m.horizontalAdvance(l);
      int x = r.left;
      if (format & DT_CENTER) x = r.left + (r.width() - w) / 2;
      if (format & DT_RIGHT) x = r.right - w;
      const int tx = x + origin_.x, ty = y + origin_.y;
      if (QRect(tx, ty, std::max(w, 1), lineHeight).adjusted(-lineHeight, -lineHeight, lineHeight, lineHeight).intersects(area))
        placed.push_back(Placed{l, tx, ty, underlined ? underline - offset : -1});
    }
    offset += static_cast<int>(l.size()) + 1;
    y += lineHeight;
  }
  if (placed.empty()) return total;
  QPainter& p = painter();
  // Narrower than the clip painter() has just set. The painter stays open, so applyClip at the end
  // puts the canvas's own clip back.
  if (!(format & DT_NOCLIP)) p.setClipRect(area);
  p.setFont(f);
  p.setPen(QColor::fromRgb(ColorToQRgb(font_.Color())));
  for (const Placed& l : placed) {
    p.drawText(l.x, l.y + m.ascent(), l.text);
    if (l.underlined >= 0) {
      int ux = l.x + m.horizontalAdvance(l.text.left(l.underlined));
      // A character outside the basic plane takes two QChars, which are measured together to get
      // the width of the whole character.
      const bool pair = l.text.at(l.underlined).isHighSurrogate() && l.underlined + 1 < l.text.size();
      int uw = m.horizontalAdvance(l.text.mid(l.underlined, pair ? 2 : 1));
      p.fillRect(QRect(ux, l.y + m.ascent() + 1, uw, 1), QColor::fromRgb(ColorToQRgb(font_.Color())));
    }
  }
  applyClip(p);
  return total;
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
  if (!target_ || graphic.Empty()) return;
  QPainter& p = painter();
  p.drawImage(QPoint(x + origin_.x, y + origin_.y), graphic.Image());
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic& graphic) {
  if (!target_ || graphic.Empty()) return;
  QPainter& p = painter();
  p.drawImage(QRect(r.left + origin_.x, r.top + origin_.y, r.width(), r.height()), graphic.Image());
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& srcRect) {
  if (!target_ || !source.target_) return;
  // The source may have a painter open, which must end before its pixels are read.
  source.Flush();
  QRect d(dest.left + origin_.x, dest.top + origin_.y, dest.width(), dest.height());
  const QRect from(srcRect.left + source.origin_.x, srcRect.top + source.origin_.y, srcRect.width(), srcRect.height());
  const QImage& src = *source.target_;
  if (direct() && src.format() == target_->format() && d.size() == from.size() &&
      QRect(0, 0, src.width(), src.height()).contains(from)) {
    // Same size, same format, all of the source inside its picture: rows are
    // moved as they are. memmove and the row order keep an overlapping copy
    // within one picture right.
    const QRect to = paintable(d);
    if (to.isEmpty()) return;
    Flush();
    // Taken from the unclipped d, so that clipping doesn't shift the picture: with d at 10 and the
    // source at 30, dx is 20, and a copy clipped to begin at 15 reads from 35.
    const int dx = from.left() - d.left(), dy = from.top() - d.top();
    const qsizetype bytes = static_cast<qsizetype>(to.width()) * 4;
    auto rowOf = [](const QImage& image, int y) { return image.constBits() + image.bytesPerLine() * y; };
    uchar* out = target_->bits();  // detaches first if shared
    // A negative dy means the rows move down within one picture, so the lowest goes first: with dy
    // = -1, row 5 takes row 4 before row 4 is overwritten.
    const bool upward = &src == target_ && dy < 0;
    for (int i = 0; i < to.height(); ++i) {
      const int y = upward ? to.bottom() - i : to.top() + i;
      std::memmove(out + target_->bytesPerLine() * y + static_cast<qsizetype>(to.left()) * 4,
                   rowOf(src, y + dy) + static_cast<qsizetype>(to.left() + dx) * 4, static_cast<std::size_t>(bytes));
    }
    return;
  }
  // Copy first: source and destination may be the same image and overlap.
  QImage part = source.target_->copy(srcRect.left + source.origin_.x, srcRect.top + source.origin_.y,
                                     srcRect.width(), srcRect.height());
  QPainter& p = painter();
  if (d.size() == part.size())
    p.drawImage(d.topLeft(), part);
  else
    p.drawImage(d, part);
}

TColor TCanvas::Pixel(int x, int y) {
  int tx = x + origin_.x, ty = y + origin_.y;
  // Not to be confused with a real colour, since QRgbToColor leaves the top byte zero. The clip is
  // not consulted: it limits drawing, not reading.
  if (!target_ || tx < 0 || ty < 0 || tx >= target_->width() || ty >= target_->height()) return 0xFFFFFFFF;
  Flush();
  return QRgbToColor(target_->pixel(tx, ty));
}

void TCanvas::SetPixel(int x, int y, TColor c) { plot(x, y, ColorToQRgb(c)); }

// ---------------------------------------------------------------- bitmap

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int w, int h) {
  w = std::max(0, w);
  h = std::max(0, h);
  if (w == image_.width() && h == image_.height()) return;
  // A painter still open on image_ has to end before the image is replaced.
  if (canvas_) canvas_->Flush();
  QImage next(w, h, QImage::Format_RGB32);
  // Added area is white and the old picture keeps its top left corner: going from 100 to 120 wide
  // adds 20 white columns, and shrinking crops on the right and below.
  next.fill(0xFFFFFFFFu);
  if (!image_.isNull()) {
    QPainter p(&next);
    p.drawImage(0, 0, image_);
  }
  image_ = next;
  if (canvas_) canvas_->SetTarget(&image_);
  Changed();
}

void TBitmap::SetWidth(int w) { SetSize(w, image_.height()); }
void TBitmap::SetHeight(int h) { SetSize(image_.width(), h); }

TCanvas& TBitmap::Canvas() {
  // The canvas holds the address of the member image_, which stays the same when SetSize assigns a
  // new picture to it.
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(&image_);
  return *canvas_;
}

QImage TBitmap::Image() const {
  // Ends pending drawing so that the returned picture is complete. The copy shares its data until
  // one side is written to.
  if (canvas_) canvas_->Flush();
  return image_;
}

// ---------------------------------------------------------------- icons

namespace {
// images is never empty, as newIcon refuses an empty list; IconImage relies on this when it calls
// front().
struct IconEntry {
  std::vector<QImage> images;  // largest first
  POINT hot;
};
struct IconTable {
  std::unordered_map<HICON, IconEntry> entries;
  HICON next = 0x20010;
};
IconTable& icons() {
  static IconTable t;
  return t;
}
// The pictures as an icon keeps them: ARGB, largest first.
std::vector<QImage> iconPictures(const std::vector<QImage>& images) {
  std::vector<QImage> out;
  out.reserve(images.size());
  for (const QImage& image : images)
    if (!image.isNull()) out.push_back(image.convertToFormat(QImage::Format_ARGB32));
  // The area is computed in 64 bits so that large sides can't overflow an int. The stable sort
  // keeps pictures of equal area in the order given.
  auto area = [](const QImage& i) { return static_cast<qint64>(i.width()) * i.height(); };
  std::stable_sort(out.begin(), out.end(), [&](const QImage& a, const QImage& b) { return area(a) > area(b); });
  return out;
}

HICON newIcon(std::vector<QImage> images, POINT hot) {
  // 0 means no icon. Handles run 0x20010, 0x20014 and so on, and a destroyed one is not given out
  // again until the table is reset.
  if (images.empty()) return 0;
  HICON h = icons().next;
  icons().next += 4;
  icons().entries.emplace(h, IconEntry{std::move(images), hot});
  return h;
}
}  // namespace

// Drops all icons and starts the numbering again, so a handle from before the reset may match a
// later icon.
void ResetIconTable() { icons() = IconTable{}; }

HICON CreateIconFromImage(const QImage& image, int hotX, int hotY) {
  return newIcon(iconPictures({image}), POINT{hotX, hotY});
}

QImage IconImage(HICON h) {
  auto it = icons().entries.find(h);
  return it == icons().entries.end() ? QImage() : it->second.images.front();
}

std::vector<QImage> IconImages(HICON h) {
  auto it = icons().entries.find(h);
  return it == icons().entries.end() ? std::vector<QImage>() : it->second.images;
}

POINT IconHotSpot(HICON h) {
  auto it = icons().entries.find(h);
  return it == icons().entries.end() ? POINT{} : it->second.hot;
}

// FALSE for a handle that is unknown or already destroyed.
BOOL DestroyIcon(HICON h) { return icons().entries.erase(h) ? TRUE : FALSE; }

TIcon::TIcon() = default;
TIcon::~TIcon() { releaseHandle(); }

void TIcon::releaseHandle() {
  if (handle_) DestroyIcon(handle_);
  handle_ = 0;
}

void TIcon::Assign(const TIcon* other) {
  // Only the pictures are taken over, not the handle: each TIcon destroys the handle it made
  // itself. A null other leaves the icon empty.
  releaseHandle();
  images_ = other ? other->images_ : std::vector<QImage>();
  Changed();
}

void TIcon::SetImage(const QImage& image) { SetImages({image}); }

void TIcon::SetImages(const std::vector<QImage>& images) {
  releaseHandle();
  images_ = iconPictures(images);
  Changed();
}

HICON TIcon::Handle() {
  // Made on first request and owned by this icon; it lasts until the pictures are replaced or the
  // icon is destroyed, so callers must not destroy it.
  if (!handle_ && !images_.empty()) handle_ = newIcon(images_, POINT{});
  return handle_;
}

// Takes the pictures and leaves h to its owner. They are fetched before SetImages releases the old
// handle, so h may be this icon's own. An unknown h empties the icon.
void TIcon::SetHandle(HICON h) { SetImages(IconImages(h)); }

void TIcon::LoadFromBytes(const std::vector<std::uint8_t>& bytes) {
  std::vector<QImage> next = DecodeIcoFile(bytes);
  // The very pictures already held (the tray's file is loaded on every tick
  // and its decoding is shared): nothing changes, and the handle stays.
  auto same = [](const QImage& a, const QImage& b) { return a.cacheKey() == b.cacheKey(); };
  // Lengths are compared as well as keys. Keys match only while both sides share the same data,
  // which survives iconPictures when a picture is already ARGB32; a mismatch merely sets the
  // pictures again and drops the handle.
  if (std::equal(next.begin(), next.end(), images_.begin(), images_.end(), same)) return;
  SetImages(next);
}

}  // namespace lumbra
