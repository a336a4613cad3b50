#include "platform/linux/frame_memory.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace lumbra::linuxp {

namespace {

constexpr char kGroup[] = "TitledFrame";
constexpr char kFileName[] = "/lumbra/window-frames.conf";
// No window manager draws a frame this wide: such a record is damage.
constexpr int kMaxFrameSide = 512;

QString keyFor(const std::string& windowManager) {
  // Never empty, and no group separator in it; QSettings escapes the rest.
  QString key = windowManager.empty() ? QStringLiteral("unnamed") : QString::fromStdString(windowManager);
  return key.replace('/', '_').replace('\\', '_');
}

QString textOf(const ReportedFrame& f) {
  return QStringLiteral("%1 %2 %3 %4").arg(f.left).arg(f.right).arg(f.top).arg(f.bottom);
}

}  // namespace

FrameMemory::FrameMemory(std::string path) : path_(std::move(path)) {
  if (path_.empty())
    path_ = (QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + kFileName).toStdString();
}

std::optional<ReportedFrame> FrameMemory::recall(const std::string& windowManager) const {
  QSettings file(QString::fromStdString(path_), QSettings::IniFormat);
  const QStringList sides =
      file.value(QStringLiteral("%1/%2").arg(kGroup, keyFor(windowManager))).toString().split(' ', Qt::SkipEmptyParts);
  if (sides.size() != 4) return std::nullopt;
  int v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = sides[i].toInt(&ok);
    if (!ok || v[i] < 0 || v[i] > kMaxFrameSide) return std::nullopt;
  }
  return ReportedFrame{v[0], v[1], v[2], v[3]};
}

void FrameMemory::remember(const std::string& windowManager, const ReportedFrame& frame) {
  if (recall(windowManager) == frame) return;
  QDir().mkpath(QFileInfo(QString::fromStdString(path_)).absolutePath());
  QSettings file(QString::fromStdString(path_), QSettings::IniFormat);
  file.setValue(QStringLiteral("%1/%2").arg(kGroup, keyFor(windowManager)), textOf(frame));
  file.sync();
}

}  // namespace lumbra::linuxp
