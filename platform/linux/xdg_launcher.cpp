/*
 * Hands a target to xdg-open; true means the process started, not that the target opened.
 */
#include "platform/linux/xdg_launcher.h"

#include <QProcess>
#include <QStringList>

#include "platform/core/text.h"

namespace lumbra::linuxp {

bool XdgLauncher::open(const std::string& target) {
  return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{ToQString(target)});
}

}  // namespace lumbra::linuxp
