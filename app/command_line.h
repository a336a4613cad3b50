// The program's command line: --help and --version, which answer without a
// display, and the standard Qt options (-platform, -display, -style ...),
// which go on to Qt. Nothing else is taken: the program has no settings on
// its command line.
#pragma once

#include <QString>
#include <QStringList>

namespace lumbra {

// The status of a start with a command line the program doesn't take.
inline constexpr int kUsageErrorStatus = 2;

struct CommandLine {
  enum class Action { Run, ShowHelp, ShowVersion, UsageError };
  Action action = Action::Run;
  // The help or the version (for standard output), or what was wrong (for
  // standard error); each ends with a newline.
  QString text;
  // For Qt: the program name, then the Qt options given, each as "-name"
  // followed by its value when it takes one; then "-platform xcb" when the
  // user chose no platform.
  QStringList qtArguments;
};

// The platform Lumbra runs on unless the user chose one: its commands are
// X11 ones (window-manager states, positions, panels), which on a Wayland
// session work through XWayland.
inline constexpr const char* kDefaultPlatform = "xcb";

// `arguments`: the whole command line, program name first; `programPath`:
// the program file's absolute path, from which the help tells where the
// band pictures are; `platformInEnvironment`: QT_QPA_PLATFORM names one.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& programPath,
                             bool platformInEnvironment = false);

// Where the band pictures the tray shows (1.ico, 2.ico, 3.ico) are: beside
// the program when they are there (a build tree, an unpacked copy), else
// ../share/lumbra from the program's directory (an installed program).
QString BandPictureDirectory(const QString& programPath);

}  // namespace lumbra
