// TLabelEffect: a label that draws its caption three times (shadow,
// highlight, caption) to look raised, sunken, embossed or shadowed, and can
// act as a text button that sinks while pressed.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/gdi/graphics.h"
#include "platform/core/vcl/stdctrls.h"

namespace lumbra {

// Distance of a layer in pixels, 0..10.
using TEffectDepth = std::uint8_t;
// Rotation of the caption in degrees, counter-clockwise, 0..359.
using TAngleRange = std::uint16_t;

enum class TEffectDirection : std::uint8_t {
  edNone,
  edUp,
  edUpRight,
  edRight,
  edDownRight,
  edDown,
  edDownLeft,
  edLeft,
  edUpLeft
};

enum class TEffectStyle : std::uint8_t { esNone, esCustom, esRaised, esSunken, esShadow, esFlying };

enum class TColourScheme : std::uint8_t { csCustom, csText, csWindows, csEmbossed, csGold, csSteel };

// One colour preset: the two effect colours and the caption's.
struct TSchemeColours {
  TColor Highlight;
  TColor Shadow;
  TColor Text;
};

class TLabelEffect : public TLabel {
 public:
  static constexpr TEffectDepth MaxDepth = 10;
  static constexpr TAngleRange MaxAngle = 359;

  explicit TLabelEffect(TComponent* owner);

  // Every write does nothing when the value is already in place, and a value
  // outside its type's range is ignored.
  TEffectDepth DepthHighlight() const { return depthHighlight_; }
  void SetDepthHighlight(TEffectDepth v);
  TEffectDepth DepthShadow() const { return depthShadow_; }
  void SetDepthShadow(TEffectDepth v);
  TEffectDirection DirectionHighlight() const { return directionHighlight_; }
  void SetDirectionHighlight(TEffectDirection v);
  TEffectDirection DirectionShadow() const { return directionShadow_; }
  void SetDirectionShadow(TEffectDirection v);
  TColor ColourHighlight() const { return colourHighlight_; }
  void SetColourHighlight(TColor v);
  TColor ColourShadow() const { return colourShadow_; }
  void SetColourShadow(TColor v);
  TEffectStyle EffectStyle() const { return effectStyle_; }
  void SetEffectStyle(TEffectStyle v);
  TColourScheme ColourScheme() const { return colourScheme_; }
  void SetColourScheme(TColourScheme v);
  bool AsButton() const { return asButton_; }
  void SetAsButton(bool v);
  // A label that works as a button is a push button to a screen reader.
  DWORD AccessibleRole() const override;
  TAngleRange Angle() const { return angle_; }
  void SetAngle(TAngleRange v);

  double AngleCos() const { return angleCos_; }
  double AngleSin() const { return angleSin_; }
  const TSchemeColours& SchemeColours(TColourScheme s) const { return schemeColours_[static_cast<int>(s)]; }

  void Paint(TCanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  static constexpr int SchemeCount = 6;

  // Gives the canvas font a copy of itself turned by `angle` degrees,
  // TrueType only.
  static void RotateCanvasFont(TCanvas& canvas, int angle);
  // Both bounds count, unlike the click test.
  bool Inside(int x, int y) const;

  TEffectDepth depthHighlight_ = 1;
  TEffectDepth depthShadow_ = 1;
  TEffectDirection directionHighlight_ = TEffectDirection::edUpLeft;
  TEffectDirection directionShadow_ = TEffectDirection::edDownRight;
  TColor colourHighlight_ = clWhite;
  TColor colourShadow_ = clBlack;
  TEffectStyle effectStyle_ = TEffectStyle::esRaised;
  TColourScheme colourScheme_ = TColourScheme::csWindows;
  bool asButton_ = false;
  TAngleRange angle_ = 0;
  bool inStyleChange_ = false;
  bool inSchemeChange_ = false;
  std::array<TSchemeColours, SchemeCount> schemeColours_{};
  double degToRad_ = 0.0;
  double angleCos_ = 1.0;
  double angleSin_ = 0.0;
};

}  // namespace lumbra
