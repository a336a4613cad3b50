// The canvas's own raster paths: fills and straight lines written straight
// into 32-bit pictures by the system's rules, and DrawText's layout (lines,
// word breaks, accelerators, alignment) before QPainter draws the glyphs.
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QtMath>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/core/gdi/canvas.h"
#include "platform/core/text.h"

namespace lumbra {

namespace {

// Bresenham's pixels from (x0, y0) up to, but not including, (x1, y1).
template <typename Plot>
void eachLinePixel(int x0, int y0, int x1, int y1, Plot plot) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (!(x0 == x1 && y0 == y1)) {
    plot(x0, y0);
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

}  // namespace

// Rectangles and copies on 32-bit pictures are written straight into the
// pixels, as QPainter would store them (other formats go through it): beginning and ending a painter costs
// more than a small fill, and bevels, panels and the traffic graph are drawn
// from lines, fills and copies.
bool TCanvas::direct() const {
  if (!target_) return false;
  const QImage::Format f = target_->format();
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

qreal TCanvas::scale() const { return target_ ? target_->devicePixelRatio() : 1.0; }

QRect TCanvas::bounds() const {
  if (!target_) return QRect();
  const qreal s = scale();
  if (s == 1.0) return QRect(0, 0, target_->width(), target_->height());
  return QRect(0, 0, qCeil(target_->width() / s), qCeil(target_->height() / s));
}

QRect TCanvas::deviceRect(const QRect& r) const {
  const qreal s = scale();
  if (s == 1.0) return r;
  // Each edge on its nearest device pixel, so that neighbouring rectangles
  // stay neighbours at a scale that isn't whole.
  auto edge = [s](int v) { return qRound(v * s); };
  return QRect(QPoint(edge(r.left()), edge(r.top())),
               QPoint(edge(r.left() + r.width()) - 1, edge(r.top() + r.height()) - 1));
}

QRect TCanvas::paintable(const QRect& r) const {
  QRect out = r & bounds();
  if (clipped_) out &= QRect(clip_.left, clip_.top, clip_.width(), clip_.height());
  return out;
}

void TCanvas::fill(const QRect& r, TColor color) {
  if (!direct()) {
    painter().fillRect(r, QColor::fromRgb(ColorToQRgb(color)));
    return;
  }
  const QRect d = deviceRect(paintable(r)) & QRect(0, 0, target_->width(), target_->height());
  if (d.isEmpty()) return;
  Flush();
  const QRgb rgb = ColorToQRgb(color) | 0xFF000000u;  // an opaque colour, as a QColor from it is
  const qsizetype stride = target_->bytesPerLine();
  uchar* bits = target_->bits();
  for (int y = d.top(); y <= d.bottom(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(bits + stride * y);
    std::fill(row + d.left(), row + d.left() + d.width(), rgb);
  }
}

bool TCanvas::inClip(int tx, int ty) const {
  if (!target_ || !bounds().contains(tx, ty)) return false;
  return !clipped_ || clip_.contains(tx, ty);
}

void TCanvas::plot(int x, int y, std::uint32_t argb) {
  int tx = x + origin_.x, ty = y + origin_.y;
  if (!inClip(tx, ty)) return;
  Flush();
  const QRect d = deviceRect(QRect(tx, ty, 1, 1)) & QRect(0, 0, target_->width(), target_->height());
  for (int dy = d.top(); dy <= d.bottom(); ++dy)
    for (int dx = d.left(); dx <= d.right(); ++dx) target_->setPixel(dx, dy, argb);
}

void TCanvas::LineTo(int x, int y) {
  // Bresenham from the pen position up to, but not including, the end point.
  if (target_ && pen_.Style() != TPenStyle::psClear && scale() != 1.0) {
    scaledLine(x, y);
  } else if (target_ && pen_.Style() != TPenStyle::psClear) {
    Flush();
    const std::uint32_t argb = ColorToQRgb(pen_.Color());
    // Where pixels may go: the picture, within the clip rectangle.
    const QRect area = paintable(QRect(0, 0, target_->width(), target_->height()));
    const int left = area.left(), top = area.top(), right = area.right() + 1, bottom = area.bottom() + 1;
    // The 32-bit formats are written directly, as setPixel would store the
    // colour; lines are most of what bevels and the traffic graph draw.
    const QImage::Format format = target_->format();
    const std::uint32_t value = format == QImage::Format_RGB32                  ? (0xFF000000u | argb)
                                : format == QImage::Format_ARGB32_Premultiplied ? qPremultiply(argb)
                                                                                : argb;
    uchar* const bits = direct() && !area.isEmpty() ? target_->bits() : nullptr;
    const qsizetype stride = target_->bytesPerLine();
    auto row = [&](int ty) { return reinterpret_cast<std::uint32_t*>(bits + stride * ty); };
    int x0 = penPos_.x + origin_.x, y0 = penPos_.y + origin_.y;
    const int x1 = x + origin_.x, y1 = y + origin_.y;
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
      eachLinePixel(x0, y0, x1, y1, [&](int px, int py) {
        if (px < left || px >= right || py < top || py >= bottom) return;
        if (bits)
          row(py)[px] = value;
        else
          target_->setPixel(px, py, argb);
      });
    }
  }
  penPos_ = POINT{x, y};
}

// The same pixels as at scale 1, each a block of the target's own.
void TCanvas::scaledLine(int x, int y) {
  const TColor color = pen_.Color();
  const int x0 = penPos_.x + origin_.x, y0 = penPos_.y + origin_.y;
  const int x1 = x + origin_.x, y1 = y + origin_.y;
  // Straight lines as one fill each, the end point excluded either way.
  if (y0 == y1 && x0 != x1) {
    fill(QRect(QPoint(x0 < x1 ? x0 : x1 + 1, y0), QPoint(x0 < x1 ? x1 - 1 : x0, y0)), color);
    return;
  }
  if (x0 == x1 && y0 != y1) {
    fill(QRect(QPoint(x0, y0 < y1 ? y0 : y1 + 1), QPoint(x0, y0 < y1 ? y1 - 1 : y0)), color);
    return;
  }
  eachLinePixel(x0, y0, x1, y1, [&](int px, int py) { fill(QRect(px, py, 1, 1), color); });
}

int TCanvas::DrawText(const std::string& text, TRect& r, UINT format) {
  QFont f = font_.ToQFont();
  QFontMetrics m(f);
  // Strip the accelerator markers, remembering which character to underline.
  const QString all = ToQString(text);
  QString shown;
  int underline = -1;
  for (qsizetype i = 0; i < all.size(); ++i) {
    const QChar c = all[i];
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
  QRect area = bounds();
  if (clipped_) area &= QRect(clip_.left, clip_.top, clip_.width(), clip_.height());
  if (!(format & DT_NOCLIP)) area &= QRect(r.left + origin_.x, r.top + origin_.y, r.width(), r.height());
  int y = r.top;
  if (format & DT_SINGLELINE) {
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
    const bool underlined = underline >= offset && underline < offset + l.size();
    const bool blank = std::all_of(l.begin(), l.end(), [](QChar c) { return c == QLatin1Char(' '); });
    if (!area.isEmpty() && (underlined || !blank)) {
      int w = m.horizontalAdvance(l);
      int x = r.left;
      if (format & DT_CENTER) x = r.left + (r.width() - w) / 2;
      if (format & DT_RIGHT) x = r.right - w;
      const int tx = x + origin_.x, ty = y + origin_.y;
      if (QRect(tx, ty, std::max(w, 1), lineHeight)
              .adjusted(-lineHeight, -lineHeight, lineHeight, lineHeight)
              .intersects(area))
        placed.push_back(Placed{l, tx, ty, underlined ? underline - offset : -1});
    }
    offset += static_cast<int>(l.size()) + 1;
    y += lineHeight;
  }
  if (placed.empty()) return total;
  QPainter& p = painter();
  if (!(format & DT_NOCLIP)) p.setClipRect(area);
  p.setFont(f);
  p.setPen(QColor::fromRgb(ColorToQRgb(font_.Color())));
  for (const Placed& l : placed) {
    p.drawText(l.x, l.y + m.ascent(), l.text);
    if (l.underlined >= 0) {
      int ux = l.x + m.horizontalAdvance(l.text.left(l.underlined));
      const bool pair = l.text.at(l.underlined).isHighSurrogate() && l.underlined + 1 < l.text.size();
      int uw = m.horizontalAdvance(l.text.mid(l.underlined, pair ? 2 : 1));
      p.fillRect(QRect(ux, l.y + m.ascent() + 1, uw, 1), QColor::fromRgb(ColorToQRgb(font_.Color())));
    }
  }
  applyClip(p);
  return total;
}

}  // namespace lumbra
