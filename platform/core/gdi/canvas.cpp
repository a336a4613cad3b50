/*
 * Paints shapes, text and pictures into a QImage the canvas does not own. Callers' coordinates get
 * the origin added, while the clip rectangle is already in target coordinates. QPainter work goes
 * through painter(), which opens one on first use and keeps it across calls; code that touches the
 * pixels itself calls Flush() first, so that no open painter is working on them. Without a target
 * the drawing calls paint nothing, but text can still be measured.
 */
#include "platform/core/gdi/canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QtMath>
#include <algorithm>

#include "platform/core/gdi/pictures.h"
#include "platform/core/text.h"

namespace lumbra {

TCanvas::TCanvas() = default;
TCanvas::TCanvas(QImage* target) : target_(target) {}
// A painter left open must end while its image still exists, so the picture has to outlive the
// canvas or be detached first with SetTarget.
TCanvas::~TCanvas() { Flush(); }

void TCanvas::SetTarget(QImage* target) {
  Flush();
  target_ = target;
}

void TCanvas::Flush() {
  if (painter_) {
    painter_->end();
    painter_.reset();
  }
}

QPainter& TCanvas::painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(target_);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, false);
    // Pictures enlarged by a scale that isn't whole are smoothed; at a
    // whole one their pixels stay crisp blocks.
    const qreal s = scale();
    if (s != qFloor(s)) painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
  }
  // Set again on each call, because SetClipRect and ClearClip only record the clip and the open
  // painter would otherwise keep an older one.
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

void TCanvas::SetClipRect(const TRect& r) {
  clipped_ = true;
  clip_ = r;
}

void TCanvas::ClearClip() { clipped_ = false; }

// Kept without the origin, which LineTo adds later; a SetOrigin in between therefore moves the
// start of the line too.
void TCanvas::MoveTo(int x, int y) { penPos_ = POINT{x, y}; }

void TCanvas::FillRect(const TRect& r) {
  if (!target_ || r.width() <= 0 || r.height() <= 0) return;
  if (brush_.Style() == TBrushStyle::bsClear) return;
  fill(QRect(r.left + origin_.x, r.top + origin_.y, r.width(), r.height()), brush_.Color());
}

void TCanvas::FrameRect(const TRect& r) {
  if (!target_ || r.width() <= 0 || r.height() <= 0) return;
  const int l = r.left + origin_.x, t = r.top + origin_.y;
  // Four strips one logical pixel thick, inside the rectangle: with left 10 and right 20 the right
  // side is column 19. The brush gives the colour, even when its style is clear.
  const QRect sides[] = {QRect(l, t, r.width(), 1), QRect(l, t + r.height() - 1, r.width(), 1),
                         QRect(l, t, 1, r.height()), QRect(l + r.width() - 1, t, 1, r.height())};
  for (const QRect& side : sides) fill(side, brush_.Color());
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  if (!target_ || points.empty()) return;
  QPainter& p = painter();
  QPolygon poly;
  for (auto& pt : points) poly << QPoint(pt.x + origin_.x, pt.y + origin_.y);
  // Width 0 is Qt's cosmetic pen: the outline stays one device pixel thick at any scale.
  p.setPen(pen_.Style() == TPenStyle::psClear ? QPen(Qt::NoPen) : QPen(QColor::fromRgb(ColorToQRgb(pen_.Color())), 0));
  p.setBrush(brush_.Style() == TBrushStyle::bsClear ? QBrush(Qt::NoBrush)
                                                    : QBrush(QColor::fromRgb(ColorToQRgb(brush_.Color()))));
  p.drawPolygon(poly);
}

int TCanvas::TextWidth(const std::string& text) {
  QFontMetrics m(font_.ToQFont());
  return m.horizontalAdvance(ToQString(text));
}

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
  // A font with an escapement runs its line at that angle, counter-clockwise
  // on screen, turned about the reference point.
  const bool turned = font_.Escapement() % 3600 != 0;
  if (turned) {
    p.save();
    p.translate(tx, ty);
    // Escapement is in tenths of a degree and QPainter turns clockwise for positive angles, hence
    // the sign: 900 becomes -90, a line running upwards. The reference point is now the painter's
    // origin, so tx and ty restart at 0.
    p.rotate(-font_.Escapement() / 10.0);
    tx = ty = 0;
  }
  if (brush_.Style() != TBrushStyle::bsClear)
    p.fillRect(QRect(tx, ty, w, m.height()), QColor::fromRgb(ColorToQRgb(brush_.Color())));
  p.setPen(QColor::fromRgb(ColorToQRgb(font_.Color())));
  // The caller gives the top of the text, but drawText wants the baseline, which lies one ascent
  // lower.
  p.drawText(tx, ty + m.ascent(), s);
  if (turned) p.restore();
  penPos_ = POINT{x + w, y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  bool wasClipped = clipped_;
  TRect old = clip_;
  // The clip is kept in target coordinates, so r is shifted by the origin here; FillRect and
  // TextOut below add the origin themselves and take the unshifted values. Intersecting with the
  // clip already set keeps the text from escaping the control's area.
  TRect target{r.left + origin_.x, r.top + origin_.y, r.right + origin_.x, r.bottom + origin_.y};
  if (clipped_) {
    target.left = std::max(target.left, clip_.left);
    target.top = std::max(target.top, clip_.top);
    target.right = std::min(target.right, clip_.right);
    target.bottom = std::min(target.bottom, clip_.bottom);
  }
  SetClipRect(target);
  if (brush_.Style() != TBrushStyle::bsClear) FillRect(r);
  TBrushStyle bs = brush_.Style();
  TColor bc = brush_.Color();
  // The background is already filled, so the brush is cleared to keep TextOut from painting its
  // own box behind the text.
  brush_.SetStyle(TBrushStyle::bsClear);
  TextOut(x, y, text);
  // Setting the colour also makes the brush solid again; one that was clear on entry stays clear.
  if (bs == TBrushStyle::bsSolid) brush_.SetColor(bc);
  clipped_ = wasClipped;
  clip_ = old;
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
  if (!target_ || graphic.Empty()) return;
  QPainter& p = painter();
  p.drawImage(QPoint(x + origin_.x, y + origin_.y), graphic.Image());
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& srcRect) {
  if (!target_ || !source.target_) return;
  // An empty rectangle copies nothing (QImage::copy would take all of an
  // empty one's picture).
  if (dest.width() <= 0 || dest.height() <= 0 || srcRect.width() <= 0 || srcRect.height() <= 0) return;
  // Ends the source's painter so that its picture can be read, also when the source is this
  // canvas.
  source.Flush();
  QRect d(dest.left + origin_.x, dest.top + origin_.y, dest.width(), dest.height());
  const QRect from(srcRect.left + source.origin_.x, srcRect.top + source.origin_.y, srcRect.width(), srcRect.height());
  const QImage& src = *source.target_;
  // In the pictures' own pixels.
  const QRect deviceFrom = source.deviceRect(from);
  // The device sizes are compared as well because edges are rounded: at a scale that isn't whole,
  // two rectangles of equal logical size can cover different numbers of device pixels.
  if (direct() && src.format() == target_->format() && source.scale() == scale() && d.size() == from.size() &&
      deviceRect(d).size() == deviceFrom.size() && QRect(0, 0, src.width(), src.height()).contains(deviceFrom)) {
    // Same size, same format, all of the source inside its picture: rows are
    // moved as they are. memmove and the row order keep an overlapping copy
    // within one picture right.
    const QRect to = deviceRect(paintable(d)) & QRect(0, 0, target_->width(), target_->height());
    if (to.isEmpty()) return;
    Flush();
    const QRect deviceTo = deviceRect(d);
    // Offsets from a destination pixel to its source pixel. They come from the unclipped
    // rectangles, so clipping the destination doesn't shift the picture.
    const int dx = deviceFrom.left() - deviceTo.left(), dy = deviceFrom.top() - deviceTo.top();
    const qsizetype bytes = static_cast<qsizetype>(to.width()) * 4;
    auto rowOf = [](const QImage& image, int y) { return image.constBits() + image.bytesPerLine() * y; };
    uchar* out = target_->bits();  // detaches first if shared
    // Moving down within one picture has to start at the bottom: rows 0 to 9 copied to 2 to 11
    // give dy = -2, and row 9 must be read for row 11 before it is overwritten itself.
    const bool upward = &src == target_ && dy < 0;
    for (int i = 0; i < to.height(); ++i) {
      const int y = upward ? to.bottom() - i : to.top() + i;
      std::memmove(out + target_->bytesPerLine() * y + static_cast<qsizetype>(to.left()) * 4,
                   rowOf(src, y + dy) + static_cast<qsizetype>(to.left() + dx) * 4, static_cast<std::size_t>(bytes));
    }
    return;
  }
  // Copy first: source and destination may be the same image and overlap.
  QImage part = source.target_->copy(deviceFrom);
  // Gives the piece the source's ratio, so that drawing it at a point covers its logical size
  // rather than its count of device pixels.
  part.setDevicePixelRatio(source.scale());
  QPainter& p = painter();
  if (d.size() == from.size())
    p.drawImage(d.topLeft(), part);
  else
    p.drawImage(d, part);
}

TColor TCanvas::Pixel(int x, int y) {
  int tx = x + origin_.x, ty = y + origin_.y;
  // Outside the picture the result has its high byte set, which no colour from QRgbToColor has.
  // The clip rectangle plays no part in reading.
  if (!target_ || !bounds().contains(tx, ty)) return 0xFFFFFFFF;
  Flush();
  // Reads the top left device pixel of the logical one. bounds() rounds up, so the last logical
  // pixel can start past the edge: a width of 5 at scale 1.5 gives 4 logical pixels, and pixel 3
  // rounds to column 5, held to 4 here.
  const QRect d = deviceRect(QRect(tx, ty, 1, 1));
  return QRgbToColor(
      target_->pixel(std::min(d.left(), target_->width() - 1), std::min(d.top(), target_->height() - 1)));
}

void TCanvas::SetPixel(int x, int y, TColor c) { plot(x, y, ColorToQRgb(c)); }

}  // namespace lumbra
