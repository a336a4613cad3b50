#include "platform/linux/logind_power.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QVariant>
#include <atomic>
#include <cstdlib>

#include "platform/linux/boot_capability.h"

namespace lumbra::linuxp {

namespace {

const char kService[] = "org.freedesktop.login1";
const char kManagerPath[] = "/org/freedesktop/login1";
const char kManager[] = "org.freedesktop.login1.Manager";
const char kSession[] = "org.freedesktop.login1.Session";
const char kProperties[] = "org.freedesktop.DBus.Properties";
// The system bus where DBUS_SYSTEM_BUS_ADDRESS does not name another.
const char kDefaultSystemBus[] = "unix:path=/var/run/dbus/system_bus_socket";

// A connection of its own to the system bus, made for one request and
// closed after it. The address is read at each request, and a bus that has
// gone and come back since is simply connected anew.
class SystemBus {
 public:
  SystemBus() : name_(QStringLiteral("lumbra-logind-%1").arg(counter_++)), bus_(connect(name_)) {}
  ~SystemBus() { QDBusConnection::disconnectFromBus(name_); }
  SystemBus(const SystemBus&) = delete;
  SystemBus& operator=(const SystemBus&) = delete;

  bool connected() const { return bus_.isConnected(); }
  // The reply, or an error message when the call failed or timed out.
  QDBusMessage call(const QString& path, const char* interface, const char* method, const QList<QVariant>& args) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(args);
    return bus_.call(message, QDBus::Block, static_cast<int>(LogindPower::kCallTimeout.count()));
  }

 private:
  static QDBusConnection connect(const QString& name) {
    const char* env = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const QString address = QString::fromLocal8Bit(env && *env ? env : kDefaultSystemBus);
    return QDBusConnection::connectToBus(address, name);
  }

  static inline std::atomic<int> counter_{0};
  QString name_;
  QDBusConnection bus_;
};

bool succeeded(const QDBusMessage& reply) { return reply.type() == QDBusMessage::ReplyMessage; }

// This process's session: XDG_SESSION_ID, else the one logind finds for
// our process id. Empty when there is none.
QString sessionId(SystemBus& bus) {
  const char* env = std::getenv("XDG_SESSION_ID");
  if (env && *env) return QString::fromLocal8Bit(env);
  const QDBusMessage found = bus.call(kManagerPath, kManager, "GetSessionByPID",
                                      {QVariant::fromValue(static_cast<uint>(getpid()))});
  if (!succeeded(found) || found.arguments().isEmpty()) return {};
  const QString sessionPath = found.arguments().first().value<QDBusObjectPath>().path();
  if (sessionPath.isEmpty()) return {};
  const QDBusMessage id = bus.call(sessionPath, kProperties, "Get", {QString(kSession), QStringLiteral("Id")});
  if (!succeeded(id) || id.arguments().isEmpty()) return {};
  return id.arguments().first().value<QDBusVariant>().variant().toString();
}

}  // namespace

bool LogindPower::tokenAvailable() { return CapabilitiesReadable(); }

PrivilegeChange LogindPower::setShutdownPrivilege(bool enable) { return SetBootCapability(enable); }

bool LogindPower::requestEnd(SystemEnd how, bool /*force: see the header*/) {
  SystemBus bus;
  if (!bus.connected()) return false;
  constexpr bool kInteractive = false;
  switch (how) {
    case SystemEnd::PowerOff: return succeeded(bus.call(kManagerPath, kManager, "PowerOff", {kInteractive}));
    case SystemEnd::Reboot: return succeeded(bus.call(kManagerPath, kManager, "Reboot", {kInteractive}));
    case SystemEnd::LogOff: {
      const QString session = sessionId(bus);
      return !session.isEmpty() && succeeded(bus.call(kManagerPath, kManager, "TerminateSession", {session}));
    }
  }
  return false;
}

}  // namespace lumbra::linuxp
