/*
 * Keeps the table from cursor numbers to handles in a single screen object, made on first use, and
 * decodes cursor files from the program's resources into handles. The two parts meet only through
 * the caller, who loads a cursor and then enters it with SetCursors.
 */
#include "platform/core/vcl/screen.h"

#include <QFile>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/gdi/graphics.h"
#include "platform/core/gdi/icofile.h"
#include "platform/core/gdi/resources.h"
#include "platform/core/reset.h"
#include "platform/core/vcl/exceptions.h"

namespace lumbra {

namespace {

std::unique_ptr<TScreen>& screenSlot() {
  static std::unique_ptr<TScreen> screen;
  return screen;
}

}  // namespace

HCURSOR TScreen::Cursors(TCursor index) const {
  auto it = cursors_.find(index);
  if (it != cursors_.end()) return it->second;
  return 0;  // the window system's default arrow
}

void TScreen::SetCursors(TCursor index, HCURSOR handle) {
  // Entering zero brings the default arrow back for that number. Replaced or removed handles are
  // not destroyed here.
  if (handle == 0)
    cursors_.erase(index);
  else
    cursors_[index] = handle;
}

TScreen* Screen() {
  if (!screenSlot()) screenSlot() = std::make_unique<TScreen>();
  return screenSlot().get();
}

// Identifier 5 is looked up as the name "5".
HCURSOR LoadCursorA(HINSTANCE instance, WORD id) { return LoadCursorA(instance, std::to_string(id)); }

HCURSOR LoadCursorA(HINSTANCE /*instance*/, const std::string& name) {
  InitResources();
  QFile f(QStringLiteral(":/lumbra/") + QString::fromStdString(name) + QStringLiteral(".cur"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  QByteArray data = f.readAll();
  std::vector<std::uint8_t> bytes(data.begin(), data.end());
  // Data that cannot be decoded gives 0, the same as a missing resource.
  try {
    POINT hot;
    QImage image = DecodeCursorFile(bytes, &hot);
    return CreateIconFromImage(image, hot.x, hot.y);
  } catch (const Exception&) {
    return 0;
  }
}

// Destroys the screen object, so pointers taken from Screen() earlier must not be kept across this
// call; the next call starts with an empty table.
void ResetScreenState() { screenSlot().reset(); }

}  // namespace lumbra
