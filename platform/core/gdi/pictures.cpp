/*
 * Keeps a resizable bitmap with a canvas made on demand, and icons of several sizes backed by one
 * process-wide handle table. Incoming icon pictures are normalised by iconPictures, stored under a
 * handle by newIcon and found again through that handle. A TIcon owns the handle it made and
 * destroys it when its pictures are replaced; one from CreateIconFromImage stays until DestroyIcon
 * or ResetIconTable. The table has no lock.
 */
#include "platform/core/gdi/pictures.h"

#include <QPainter>
#include <algorithm>
#include <unordered_map>

#include "platform/core/handle_counter.h"
#include "platform/core/reset.h"

namespace lumbra {

// ---------------------------------------------------------------- bitmap

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int w, int h) {
  w = std::max(0, w);
  h = std::max(0, h);
  if (w == image_.width() && h == image_.height()) return;
  // Must precede the copy below, so that drawing the canvas still holds reaches the old pixels
  // first.
  if (canvas_) canvas_->Flush();
  QImage next(w, h, QImage::Format_RGB32);
  // Growing from 16 x 16 to 32 x 32 keeps the old picture at the top left and leaves the rest
  // white; shrinking crops.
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
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(&image_);
  return *canvas_;
}

QImage TBitmap::Image() const {
  if (canvas_) canvas_->Flush();
  return image_;
}

// ---------------------------------------------------------------- icons

namespace {
struct IconEntry {
  std::vector<QImage> images;  // largest first
  POINT hot;
};
// Icon handles sit in a range of their own.
constexpr HICON kFirstIconHandle = 0x20010;

struct IconTable {
  std::unordered_map<HICON, IconEntry> entries;
  HandleCounter handles{kFirstIconHandle};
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
  auto area = [](const QImage& i) { return static_cast<qint64>(i.width()) * i.height(); };
  // Stable, so equal areas keep their given order: 32 x 8 and 16 x 16 (both 256) stay as the
  // decoder ranked them, which the comparison in LoadFromBytes relies on.
  std::stable_sort(out.begin(), out.end(), [&](const QImage& a, const QImage& b) { return area(a) > area(b); });
  return out;
}

HICON newIcon(std::vector<QImage> images, POINT hot) {
  // No entry is ever stored without pictures, which is what lets IconImage call front() unchecked.
  if (images.empty()) return 0;
  HICON h = icons().handles.Take();
  icons().entries.emplace(h, IconEntry{std::move(images), hot});
  return h;
}
}  // namespace

void ResetIconTable() { icons() = IconTable{}; }

HICON CreateIconFromImage(const QImage& image, int hotX, int hotY) {
  return newIcon(iconPictures({image}), POINT{hotX, hotY});
}

QImage IconImage(HICON h) {
  auto it = icons().entries.find(h);
  return it == icons().entries.end() ? QImage() : it->second.images.front();
}

std::size_t IconHandleCount() { return icons().entries.size(); }

std::vector<QImage> IconImages(HICON h) {
  auto it = icons().entries.find(h);
  return it == icons().entries.end() ? std::vector<QImage>() : it->second.images;
}

POINT IconHotSpot(HICON h) {
  auto it = icons().entries.find(h);
  return it == icons().entries.end() ? POINT{} : it->second.hot;
}

BOOL DestroyIcon(HICON h) { return icons().entries.erase(h) ? TRUE : FALSE; }

TIcon::TIcon() = default;
TIcon::~TIcon() { releaseHandle(); }

void TIcon::releaseHandle() {
  if (handle_) DestroyIcon(handle_);
  handle_ = 0;
}

void TIcon::Assign(const TIcon* other) {
  releaseHandle();
  // Only the pictures are taken, not the other icon's handle; a null source empties this icon.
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
  if (!handle_ && !images_.empty()) handle_ = newIcon(images_, POINT{});
  return handle_;
}

// IconImages returns a copy before SetImages releases the old handle, so passing the icon's own
// handle works. The caller's handle is not taken over, and an unknown one empties the icon.
void TIcon::SetHandle(HICON h) { SetImages(IconImages(h)); }

void TIcon::LoadFromBytes(const std::vector<std::uint8_t>& bytes) {
  // Throws on a bad file before any member has changed.
  std::vector<QImage> next = DecodeIcoFile(bytes);
  // The very pictures already held (the tray's file is loaded on every tick
  // and its decoding is shared): nothing changes, and the handle stays.
  auto same = [](const QImage& a, const QImage& b) { return a.cacheKey() == b.cacheKey(); };
  if (std::equal(next.begin(), next.end(), images_.begin(), images_.end(), same)) return;
  SetImages(next);
}

}  // namespace lumbra
