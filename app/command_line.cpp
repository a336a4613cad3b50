/*
 * Parses the program's arguments into a CommandLine that says what to do next and what to pass to
 * Qt. The parser learns the help and version options and a table of Qt's own; a parse error or a
 * stray argument ends in a usage error, then help and version are answered, and otherwise the Qt
 * options are rebuilt for QApplication. Nothing here prints or exits: the caller acts on the
 * result.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include "app/lumbra_version.h"

namespace lumbra {

namespace {

// The standard options of QApplication and of its X11 platform, as Qt reads
// them; each is passed on as given.
struct QtOption {
  const char* name;
  bool takesValue;
};
// The order here is the order in which the options reach Qt, whatever order the user typed. The
// flag must match what Qt expects: marked false by mistake, an option would leave its value behind
// as a stray argument and end in a usage error.
constexpr QtOption kQtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"display", true}, {"geometry", true}, {"name", true}, {"title", true},
    {"style", true}, {"stylesheet", true}, {"reverse", false}, {"widgetcount", false},
    {"nograb", false}, {"dograb", false}, {"sync", false},
};

// The band picture the sampling tick opens first on a quiet machine.
constexpr const char* kProbePicture = "3.ico";
constexpr const char* kInstalledDataDir = "../share/lumbra";

QString description(const QString& programPath) {
  const QString dir = BandPictureDirectory(programPath);
  return QStringLiteral(
             "Lumbra is a compact system-health monitor: bar gauges for the kernel's object\n"
             "tables and memory, a dial-up traffic graph, and a tray icon whose picture\n"
             "follows the load.\n"
             "\n"
             "The tray's band pictures (1.ico, 2.ico, 3.ico) are opened from the current\n"
             "directory when it holds them, so pictures of your own there are used;\n"
             "otherwise Lumbra uses its own copies, in\n"
             "  %1\n"
             "Only when neither has a picture does Lumbra report \"Cannot open file 3.ico.\"\n"
             "(or 1.ico, 2.ico) in a window on each sampling tick, one report at a time.\n"
             "\n"
             "The standard Qt options (-platform, -display, -style and the others) are\n"
             "passed on to Qt. See lumbra(1) for the files Lumbra reads and writes and\n"
             "for its menus.")
      .arg(QDir::toNativeSeparators(dir));
}

// The two-argument arg() fills both places in one pass, so a "%1" inside the user's own text is
// not replaced in turn.
CommandLine usageError(const QString& program, const QString& what) {
  CommandLine line;
  line.action = CommandLine::Action::UsageError;
  line.text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, what);
  return line;
}

}  // namespace

// For /usr/bin/lumbra without 3.ico beside it, this gives /usr/share/lumbra. That fallback is
// returned without checking that it exists.
QString BandPictureDirectory(const QString& programPath) {
  const QDir programDir = QFileInfo(programPath).absoluteDir();
  if (QFileInfo(programDir.filePath(kProbePicture)).isFile()) return programDir.path();
  return QDir::cleanPath(programDir.filePath(kInstalledDataDir));
}

CommandLine ParseCommandLine(const QStringList& arguments, const QString& programPath, bool platformInEnvironment) {
  const QString program = arguments.isEmpty() ? QStringLiteral("lumbra") : QFileInfo(arguments.first()).fileName();
  QCommandLineParser parser;
  // -platform, -display ... are single words, as Qt writes them.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(description(programPath));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help and ends."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Shows the program's name and version and ends."));
  parser.addOption(help);
  parser.addOption(version);
  // Each Qt option must be declared, or parse() would reject it as unknown. A value name is what
  // makes the parser take the next word as the option's value.
  for (const QtOption& q : kQtOptions) {
    QCommandLineOption option(QString::fromLatin1(q.name));
    if (q.takesValue) option.setValueName(QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  // parse() reports failure through its result, where process() would print and exit by itself. As
  // errors come first, --help beside an unknown option still gives the usage error.
  if (!parser.parse(arguments)) return usageError(program, parser.errorText());
  if (!parser.positionalArguments().isEmpty())
    return usageError(program, QStringLiteral("Unexpected argument '%1': Lumbra takes no file or other argument.")
                                   .arg(parser.positionalArguments().first()));

  CommandLine line;
  // Help is tested before version, so it wins when both are given.
  if (parser.isSet(help)) {
    line.action = CommandLine::Action::ShowHelp;
    line.text = parser.helpText();
    return line;
  }
  if (parser.isSet(version)) {
    line.action = CommandLine::Action::ShowVersion;
    line.text = QStringLiteral("%1 %2\n").arg(QLatin1String(kProgramName), QLatin1String(kProgramVersion));
    return line;
  }
  // QApplication expects the program name in first place, so the list is never left empty.
  line.qtArguments << (arguments.isEmpty() ? program : arguments.first());
  for (const QtOption& q : kQtOptions) {
    const QString name = QString::fromLatin1(q.name);
    if (!parser.isSet(name)) continue;
    if (!q.takesValue) {
      line.qtArguments << QLatin1Char('-') + name;
      continue;
    }
    // A repeated option keeps all its values in the order given. For example, "-sync -style
    // fusion" becomes "-style fusion -sync", following the table.
    for (const QString& value : parser.values(name)) line.qtArguments << QLatin1Char('-') + name << value;
  }
  // A platform named in the environment must suppress this default, since Qt lets the -platform
  // argument override the variable.
  if (!platformInEnvironment && !parser.isSet(QStringLiteral("platform")))
    line.qtArguments << QStringLiteral("-platform") << QLatin1String(kDefaultPlatform);
  return line;
}

}  // namespace lumbra
