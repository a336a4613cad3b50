// The canvas: paints into a QImage with the Win32 rules the components rely
// on (lines exclude their end point, rectangles their right and bottom edge,
// text laid out by DrawText's rules and drawn without smoothing). Fills,
// frames, lines and copies go straight into 32-bit pictures; the rest
// through QPainter. A target with a device pixel ratio above 1 is painted
// in its logical pixels: a logical pixel covers a block of the target's
// own, and text, polygons and pictures are drawn at its full resolution.
#pragma once

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/gdi/gdi_objects.h"

class QPainter;

namespace lumbra {

class TGraphic;

// DrawText formats.
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_EXPANDTABS = 0x40;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;

class TCanvas : public TPersistent {
 public:
  TCanvas();
  explicit TCanvas(QImage* target);
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  void SetTarget(QImage* target);
  QImage* Target() const { return target_; }

  TFont& Font() { return font_; }
  TPen& Pen() { return pen_; }
  TBrush& Brush() { return brush_; }

  // Origin and clip of the control being painted, in the target's logical
  // pixels.
  void SetOrigin(int x, int y);
  POINT Origin() const { return origin_; }
  void SetClipRect(const TRect& r);  // in logical pixels
  void ClearClip();

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  POINT PenPos() const { return penPos_; }
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void Polygon(const std::vector<TPoint>& points);
  void TextOut(int x, int y, const std::string& text);
  void TextRect(const TRect& r, int x, int y, const std::string& text);
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  // DrawTextA: '&' marks the next character as underlined unless DT_NOPREFIX.
  int DrawText(const std::string& text, TRect& r, UINT format);
  void Draw(int x, int y, const TGraphic& graphic);
  // Copies srcRect of source (which may be this canvas) into dest.
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& srcRect);

  TColor Pixel(int x, int y);
  void SetPixel(int x, int y, TColor c);

  // Ends the painter so the image can be read or resized.
  void Flush();

 private:
  QPainter& painter();
  void applyClip(QPainter& p);
  bool direct() const;
  qreal scale() const;
  QRect bounds() const;                    // the target in logical pixels
  QRect deviceRect(const QRect& r) const;  // a logical rectangle in the target's pixels
  QRect paintable(const QRect& r) const;
  void fill(const QRect& r, TColor color);  // in target coordinates
  bool inClip(int tx, int ty) const;
  void plot(int x, int y, std::uint32_t argb);
  void scaledLine(int x, int y);  // LineTo on a target with a device pixel ratio

  QImage* target_ = nullptr;
  std::unique_ptr<QPainter> painter_;
  TFont font_;
  TPen pen_;
  TBrush brush_;
  POINT origin_;
  bool clipped_ = false;
  TRect clip_;
  POINT penPos_;
};

}  // namespace lumbra
