// A stand-in for systemd-logind on a private bus, for tests of ending the
// system: it owns org.freedesktop.login1 and writes every call it gets to a
// record file, one line each, instead of ending anything:
//
//   PowerOff false
//   Reboot false
//   TerminateSession c1
//   GetSessionByPID 1234
//
//   lumbra_login1_standin --record FILE [--address ADDRESS] [--refuse]
//                         [--session-id ID]
//
// The bus is ADDRESS, else DBUS_SYSTEM_BUS_ADDRESS; with neither it refuses
// to start, so it never takes the name on the machine's own system bus.
// --refuse answers every manager call with an error (recorded all the same).
// GetSessionByPID answers one session whose Id property is ID ("c1" unless
// given). Prints "ready" once the name is owned; ends on SIGTERM.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kService[] = "org.freedesktop.login1";
const char kManagerPath[] = "/org/freedesktop/login1";
const char kManager[] = "org.freedesktop.login1.Manager";
const char kSession[] = "org.freedesktop.login1.Session";
const char kProperties[] = "org.freedesktop.DBus.Properties";
const char kSessionPath[] = "/org/freedesktop/login1/session/standin";
const char kRefusal[] = "org.freedesktop.DBus.Error.AccessDenied";

struct Options {
  std::string record;
  std::string address;
  QString sessionId = QStringLiteral("c1");
  bool refuse = false;
};

class Login1 : public QDBusVirtualObject {
 public:
  Login1(const Options& options, FILE* record) : options_(options), record_(record) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    connection.send(answer(message));
    return true;
  }

 private:
  QDBusMessage answer(const QDBusMessage& call) {
    const QString member = call.member();
    const QList<QVariant> args = call.arguments();
    if (call.interface() == QLatin1String(kManager) && call.path() == QLatin1String(kManagerPath)) {
      write(member, args);
      if (options_.refuse) return call.createErrorReply(kRefusal, QStringLiteral("refused by the stand-in"));
      if (member == QLatin1String("PowerOff") || member == QLatin1String("Reboot") ||
          member == QLatin1String("TerminateSession"))
        return call.createReply();
      if (member == QLatin1String("GetSessionByPID"))
        return call.createReply(QVariant::fromValue(QDBusObjectPath(kSessionPath)));
    }
    if (call.interface() == QLatin1String(kProperties) && call.path() == QLatin1String(kSessionPath) &&
        member == QLatin1String("Get") && args.size() == 2 && args[0].toString() == QLatin1String(kSession) &&
        args[1].toString() == QLatin1String("Id"))
      return call.createReply(QVariant::fromValue(QDBusVariant(options_.sessionId)));
    return call.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not in the stand-in: ") + member);
  }

  // "Member arg arg...", booleans as true/false.
  void write(const QString& member, const QList<QVariant>& args) {
    QStringList line{member};
    for (const QVariant& arg : args)
      line << (arg.typeId() == QMetaType::Bool ? QString(arg.toBool() ? "true" : "false") : arg.toString());
    std::fputs((line.join(u' ') + u'\n').toUtf8().constData(), record_);
    std::fflush(record_);
  }

  const Options& options_;
  FILE* record_;
};

bool Parse(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--record" && hasValue) {
      options->record = argv[++i];
    } else if (arg == "--address" && hasValue) {
      options->address = argv[++i];
    } else if (arg == "--session-id" && hasValue) {
      options->sessionId = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--refuse") {
      options->refuse = true;
    } else {
      return false;
    }
  }
  if (options->address.empty()) {
    const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (env) options->address = env;
  }
  return !options->record.empty() && !options->address.empty();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Options options;
  if (!Parse(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: %s --record FILE [--address ADDRESS] [--refuse] [--session-id ID]\n"
                 "(ADDRESS or DBUS_SYSTEM_BUS_ADDRESS must name the private bus)\n",
                 argv[0]);
    return 2;
  }
  FILE* record = std::fopen(options.record.c_str(), "a");
  if (!record) {
    std::fprintf(stderr, "login1 stand-in: cannot write %s: %s\n", options.record.c_str(), std::strerror(errno));
    return 1;
  }
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(options.address), "login1-standin");
  if (!bus.isConnected()) {
    std::fprintf(stderr, "login1 stand-in: no bus at %s: %s\n", options.address.c_str(),
                 qPrintable(bus.lastError().message()));
    return 1;
  }
  Login1 login1(options, record);
  if (!bus.registerVirtualObject(kManagerPath, &login1, QDBusConnection::SubPath) ||
      bus.interface()->registerService(kService, QDBusConnectionInterface::DontQueueService,
                                       QDBusConnectionInterface::DontAllowReplacement) !=
          QDBusConnectionInterface::ServiceRegistered) {
    std::fprintf(stderr, "login1 stand-in: cannot own %s on %s\n", kService, options.address.c_str());
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  return app.exec();
}
