// Pictures: bitmaps with a canvas of their own, icons at one or more sizes,
// the core's table of icon and cursor handles, and the icon and cursor file
// decoders.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/gdi/canvas.h"

namespace lumbra {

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
// Icon handles made and not yet destroyed.
std::size_t IconHandleCount();

// Parses a Windows icon file and returns the pictures it shows: one for each
// size, the deepest of that size that decodes, largest first. A damaged
// picture is passed over; the file is refused (EInvalidGraphic with a
// reason) when its directory is damaged or no picture decodes.
std::vector<QImage> DecodeIcoFile(const std::vector<std::uint8_t>& bytes);
// A cursor file (.cur): its largest, deepest picture and that one's hot spot.
QImage DecodeCursorFile(const std::vector<std::uint8_t>& bytes, POINT* hotSpot);

}  // namespace lumbra
