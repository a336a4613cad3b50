#include "platform/linux/frame_memory.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>

#include "platform/linux/opened_file.h"
#include "platform/linux/settings_files.h"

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

// Whether QSettings may open the file: its reads block on a pipe and follow
// any link. Missing counts as usable; it is made at the first write.
bool usable(const std::string& path) {
  const OpenedFile file = OpenedFile::Open(path);
  return file.opened() || file.state() == OpenedFile::State::Missing;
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
  if (!usable(path_)) return std::nullopt;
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
  if (!usable(path_)) {
    // Only a record of the window manager's frame: what is there goes aside
    // and the record starts anew.
    std::string movedTo;
    if (!MoveAside(path_, &movedTo)) return;
    if (!movedTo.empty())
      std::fprintf(stderr, "lumbra: %s is not a file of frames; it was moved to %s\n", path_.c_str(), movedTo.c_str());
  }
  QDir().mkpath(QFileInfo(QString::fromStdString(path_)).absolutePath());
  QSettings file(QString::fromStdString(path_), QSettings::IniFormat);
  file.setValue(QStringLiteral("%1/%2").arg(kGroup, keyFor(windowManager)), textOf(frame));
  file.sync();
}

}  // namespace lumbra::linuxp
