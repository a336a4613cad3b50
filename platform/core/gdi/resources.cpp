#include "platform/core/gdi/resources.h"

#include <QtCore/qglobal.h>

#include "platform/core/exceptions.h"
#include "platform/core/gdi/graphics.h"

// Q_INIT_RESOURCE names a function at global scope, so it can't be used
// inside the namespace.
static void initLumbraResources() { Q_INIT_RESOURCE(resources); }

namespace lumbra {

void InitResources() {
  static const bool done = [] {
    initLumbraResources();
    return true;
  }();
  (void)done;
}

void LoadIconResource(TIcon& icon, const std::string& name) {
  InitResources();
  icon.LoadFromFile(":/lumbra/" + name + ".ico");
}

QImage LoadResourceIcon(const std::string& name) {
  TIcon icon;
  try {
    LoadIconResource(icon, name);
  } catch (const Exception&) {
    return QImage();
  }
  return icon.Image();
}

}  // namespace lumbra
