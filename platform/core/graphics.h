// Colours, fonts, pens, brushes, the canvas and the pictures (bitmaps,
// icons). The canvas paints with QPainter into a QImage with the Win32 rules
// the components rely on (lines exclude their end point, rectangles their
// right and bottom edge, text without smoothing).
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/core/wintypes.h"

class QFont;
class QPainter;

namespace lumbra {

using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;

// System colours: 0x80000000 plus the system colour index.
constexpr TColor clScrollBar = 0x80000000;
constexpr TColor clBackground = 0x80000001;
constexpr TColor clActiveCaption = 0x80000002;
constexpr TColor clInactiveCaption = 0x80000003;
constexpr TColor clMenu = 0x80000004;
constexpr TColor clWindow = 0x80000005;
constexpr TColor clWindowFrame = 0x80000006;
constexpr TColor clMenuText = 0x80000007;
constexpr TColor clWindowText = 0x80000008;
constexpr TColor clCaptionText = 0x80000009;
constexpr TColor clHighlight = 0x8000000D;
constexpr TColor clHighlightText = 0x8000000E;
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clBtnShadow = 0x80000010;
constexpr TColor clGrayText = 0x80000011;
constexpr TColor clBtnText = 0x80000012;
constexpr TColor clBtnHighlight = 0x80000014;
constexpr TColor cl3DDkShadow = 0x80000015;
constexpr TColor cl3DLight = 0x80000016;
constexpr TColor clInfoText = 0x80000017;
constexpr TColor clInfoBk = 0x80000018;

// The RGB value (0x00BBGGRR) of a colour, system colours resolved with the
// Windows 95 standard scheme.
TColor ColorToRGB(TColor c);
// As 0xAARRGGBB for QImage.
std::uint32_t ColorToQRgb(TColor c);
TColor QRgbToColor(std::uint32_t rgb);

// Font styles.
enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;

class TGraphicsObject : public TPersistent {
 public:
  TNotifyEvent OnChange;

 protected:
  void Changed() {
    if (OnChange) OnChange(this);
  }
};

class TFont : public TGraphicsObject {
 public:
  TFont();
  void Assign(const TFont& other);

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  // Negative: character height in pixels; positive: cell height.
  int Height() const { return height_; }
  void SetHeight(int height);
  // Points at 96 pixels per inch.
  int Size() const;
  void SetSize(int points);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TColor Color() const { return color_; }
  void SetColor(TColor color);

  // The Qt font this resolves to (family substitutes for the Windows faces,
  // no smoothing).
  QFont ToQFont() const;
  bool operator==(const TFont& o) const {
    return name_ == o.name_ && height_ == o.height_ && style_ == o.style_ && color_ == o.color_;
  }

 private:
  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  TFontStyles style_ = 0;
  TColor color_ = clWindowText;
  // Resolving a face is costly (fontconfig); the result is kept until a
  // property other than the colour changes.
  mutable std::shared_ptr<const QFont> resolved_;
};

enum class TPenStyle { psSolid, psDash, psDot, psClear };
class TPen : public TGraphicsObject {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  int Width() const { return width_; }
  void SetWidth(int w);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle s);

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = TPenStyle::psSolid;
};

enum class TBrushStyle { bsSolid, bsClear };
class TBrush : public TGraphicsObject {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle s);

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = TBrushStyle::bsSolid;
};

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

  // Origin and clip of the control being painted, in target pixels.
  void SetOrigin(int x, int y);
  POINT Origin() const { return origin_; }
  void SetClipRect(const TRect& r);  // in target pixels
  void ClearClip();

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  POINT PenPos() const { return penPos_; }
  void Rectangle(int l, int t, int r, int b);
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
  void StretchDraw(const TRect& r, const TGraphic& graphic);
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
  QRect paintable(const QRect& r) const;
  void fill(const QRect& r, TColor color);  // in target coordinates
  bool inClip(int tx, int ty) const;
  void plot(int x, int y, std::uint32_t argb);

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

class TGraphic : public TPersistent {
 public:
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The picture as an ARGB image (transparent pixels have alpha 0).
  virtual QImage Image() const = 0;
  TNotifyEvent OnChange;

 protected:
  void Changed() {
    if (OnChange) OnChange(this);
  }
};

class TBitmap : public TGraphic {
 public:
  TBitmap();
  ~TBitmap() override;
  bool Empty() const override { return image_.isNull() || image_.width() == 0 || image_.height() == 0; }
  int Width() const override { return image_.width(); }
  int Height() const override { return image_.height(); }
  void SetWidth(int w);
  void SetHeight(int h);
  void SetSize(int w, int h);
  TCanvas& Canvas();
  QImage Image() const override;

 private:
  QImage image_;
  std::unique_ptr<TCanvas> canvas_;
};

// An icon picture, drawn at one or more sizes (an icon file often holds a
// 16 x 16 drawing beside a 32 x 32 one). Its handle is made on first use and
// names the pictures in the core's handle table, so providers can find them
// behind a handle and let the host pick the size it shows.
class TIcon : public TGraphic {
 public:
  TIcon();
  ~TIcon() override;
  bool Empty() const override { return images_.empty(); }
  int Width() const override { return Image().width(); }
  int Height() const override { return Image().height(); }
  // The largest picture: what a single-size user draws.
  QImage Image() const override { return images_.empty() ? QImage() : images_.front(); }
  // Every size, largest first.
  const std::vector<QImage>& Images() const { return images_; }

  // Copies another icon's pictures.
  void Assign(const TIcon* other);
  // Reads a Windows icon file (.ico); raises EFOpenError when it can't be
  // opened and EInvalidGraphic when it isn't a valid icon. On error the
  // current pictures stay.
  void LoadFromFile(const std::string& path);
  void LoadFromBytes(const std::vector<std::uint8_t>& bytes);
  // One picture in place of all.
  void SetImage(const QImage& image);
  void SetImages(const std::vector<QImage>& images);
  HICON Handle();
  // Adopts the pictures of an existing handle.
  void SetHandle(HICON h);

 private:
  void releaseHandle();
  std::vector<QImage> images_;  // largest first; none when empty
  HICON handle_ = 0;
};

// The largest picture behind an icon or cursor handle; a null image when
// unknown.
QImage IconImage(HICON h);
// Every picture behind an icon handle, largest first; none when unknown.
std::vector<QImage> IconImages(HICON h);
HICON CreateIconFromImage(const QImage& image, int hotX = 0, int hotY = 0);
POINT IconHotSpot(HICON h);
BOOL DestroyIcon(HICON h);

// Parses a Windows icon file and returns the pictures it shows: one for each
// size, the deepest of that size that decodes, largest first. A damaged
// picture is passed over; the file is refused (EInvalidGraphic with a
// reason) when its directory is damaged or no picture decodes.
std::vector<QImage> DecodeIcoFile(const std::vector<std::uint8_t>& bytes);
// A cursor file (.cur): its largest, deepest picture and that one's hot spot.
QImage DecodeCursorFile(const std::vector<std::uint8_t>& bytes, POINT* hotSpot);

}  // namespace lumbra
