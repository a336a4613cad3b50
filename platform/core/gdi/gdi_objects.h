// Colours and the GDI objects a canvas draws with: fonts, pens, brushes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/gdi/font_handles.h"
#include "platform/core/objects.h"
#include "platform/core/wintypes.h"

class QFont;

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

  // The font object behind this font, made on first use; a colour change
  // keeps it, any other change replaces it.
  HFONT Handle() const;
  // Takes on the font a handle describes (face, height, style, direction);
  // the font owns the handle from then on. An unknown handle is ignored.
  void SetHandle(HFONT handle);
  // Direction of the text in tenths of a degree, counter-clockwise; only a
  // handle can set it.
  LONG Escapement() const { return escapement_; }

  // The Qt font this resolves to (family substitutes for the Windows faces,
  // no smoothing).
  QFont ToQFont() const;
  bool operator==(const TFont& o) const {
    return name_ == o.name_ && height_ == o.height_ && style_ == o.style_ && color_ == o.color_ &&
           escapement_ == o.escapement_;
  }

 private:
  struct OwnedHandle;
  // A property other than the colour changed: the handle no longer fits.
  void dropHandle();

  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  TFontStyles style_ = 0;
  TColor color_ = clWindowText;
  LONG escapement_ = 0;
  // Shared by copies of the font (Assign); deleted with the last of them.
  mutable std::shared_ptr<const OwnedHandle> handle_;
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

}  // namespace lumbra
