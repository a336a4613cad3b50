// A small StatusNotifierItem watcher for the end-to-end checks.
//
// It owns org.kde.StatusNotifierWatcher on the session bus and says a host
// is registered, so Qt's tray icons started after it speak D-Bus instead of
// docking an XEmbed window. Every registered item is read ten times a second
// (and at once on its NewToolTip, NewTitle and NewStatus signals), and each
// change is printed to stdout as one tab-separated line:
//
//   ready
//   registered    SERVICE  PATH
//   unregistered  SERVICE  PATH
//   tooltip       SERVICE  TITLE  TEXT
//   title         SERVICE  TITLE
//   status        SERVICE  STATUS
//
// Backslash, tab and newline inside a field are written as \\, \t and \n.
// Ends cleanly on SIGTERM or SIGINT.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>
#include <map>

namespace {

// Keeps a map of registered tray items and prints what changes in them. A registration over D-Bus
// adds an entry; from then on a 100 ms timer and the item's own signals both lead to readAll,
// which sends an asynchronous GetAll for each item. The reply goes to update, which compares it
// with the stored values and prints the differences. When a bus name goes away, its entries are
// dropped. All of this runs from the one event loop in main, so the map needs no lock.
const char kWatcherService[] = "org.kde.StatusNotifierWatcher";
const char kWatcherPath[] = "/StatusNotifierWatcher";
const char kItemInterface[] = "org.kde.StatusNotifierItem";
const char kDefaultItemPath[] = "/StatusNotifierItem";

// Backslash is escaped too, so a reader can undo it without doubt: a real tab becomes \t, while a
// backslash followed by the letter t becomes \\t.
QString escaped(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (QChar c : s) {
    if (c == u'\\')
      out += u"\\\\";
    else if (c == u'\t')
      out += u"\\t";
    else if (c == u'\n')
      out += u"\\n";
    else
      out += c;
  }
  return out;
}

void emitLine(const QStringList& fields) {
  QStringList parts;
  for (const QString& f : fields) parts << escaped(f);
  std::fputs(parts.join(u'\t').toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  // Stdout is block-buffered when it is a pipe, so without the flush a reader would wait for lines
  // already written.
  std::fflush(stdout);
}

// ToolTip is (sa(iiay)ss): icon name, icon pixmaps, title, text.
bool readToolTip(const QVariant& value, QString* title, QString* text) {
  // A property missing from the reply arrives as an invalid QVariant and ends here, leaving the
  // outputs untouched.
  if (!value.canConvert<QDBusArgument>()) return false;
  const QDBusArgument arg = value.value<QDBusArgument>();
  // The extraction below is fixed to this layout, so the signature is checked before anything is
  // taken out.
  if (arg.currentSignature() != QLatin1String("(sa(iiay)ss)")) return false;
  QString iconName;
  arg.beginStructure();
  arg >> iconName;
  arg.beginArray();
  // QDBusArgument can only be read in order, so the pixmaps are extracted and thrown away to reach
  // the title and text behind them.
  while (!arg.atEnd()) {
    int width = 0, height = 0;
    QByteArray pixels;
    arg.beginStructure();
    arg >> width >> height >> pixels;
    arg.endStructure();
  }
  arg.endArray();
  arg >> *title >> *text;
  arg.endStructure();
  return true;
}

class Watcher : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)

 public:
  explicit Watcher(QDBusConnection bus) : bus_(bus), owners_(this) {
    owners_.setConnection(bus_);
    owners_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&owners_, &QDBusServiceWatcher::serviceUnregistered, this, &Watcher::dropService);
    connect(&poll_, &QTimer::timeout, this, &Watcher::readAll);
    poll_.start(100);
  }

  QStringList registeredItems() const {
    QStringList ids;
    // An id is the service and path joined, such as ":1.42/StatusNotifierItem".
    for (const auto& [id, item] : items_) ids << id;
    return ids;
  }
  bool hostRegistered() const { return true; }
  int protocolVersion() const { return 0; }

 public Q_SLOTS:
  Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& serviceOrPath) {
    // Items pass either their bus name or, sharing the caller's connection,
    // an object path.
    const QString caller = message().service();
    // A bus name keeps the default path. A path such as "/org/example/Item" sent by ":1.7" gives
    // service ":1.7" and the id ":1.7/org/example/Item".
    QString service = serviceOrPath, path = kDefaultItemPath;
    if (serviceOrPath.startsWith(u'/')) {
      service = caller;
      path = serviceOrPath;
    }
    if (service.isEmpty()) {
      sendErrorReply(QDBusError::InvalidArgs, "empty service name");
      return;
    }
    const QString id = service + path;
    // Registering the same id again succeeds but changes nothing, so its line is printed once and
    // its signals aren't connected twice.
    if (items_.count(id)) return;
    Item& item = items_[id];
    item.service = service;
    item.owner = caller;
    item.path = path;
    // The name given may differ from the caller's unique name. Both are watched, so the item goes
    // when either disappears.
    owners_.addWatchedService(service);
    owners_.addWatchedService(caller);
    // The slot takes no arguments, so any the signal carries are dropped. One item's signal causes
    // a read of every item, not just the sender.
    for (const char* name : {"NewToolTip", "NewTitle", "NewStatus"})
      if (!bus_.connect(service, path, kItemInterface, name, this, SLOT(readAll())))
        std::fprintf(stderr, "sni_watcher: not told of %s from %s; polling only\n", name, qPrintable(service));
    emitLine({"registered", service, path});
    Q_EMIT StatusNotifierItemRegistered(id);
    read(id);
  }

  // Accepted and ignored, since hostRegistered is true from the start.
  Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString& /*service*/) {}

 Q_SIGNALS:
  Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString& item);
  Q_SCRIPTABLE void StatusNotifierItemUnregistered(const QString& item);
  Q_SCRIPTABLE void StatusNotifierHostRegistered();
  Q_SCRIPTABLE void StatusNotifierHostUnregistered();

 private Q_SLOTS:
  void readAll() {
    // read only sends a call, and its reply is handled later from the event loop, so items_
    // doesn't change under this loop.
    for (const auto& [id, item] : items_) read(id);
  }

 private:
  struct Item {
    QString service, owner, path;
    // True while a GetAll is unanswered; read skips the item until then.
    bool pending = false;
    // Set by the first good reply, so update can tell a value never printed from one that is
    // really empty.
    bool seen = false;
    QString title, tipTitle, tipText, status;
  };

  // At most one call per item is in flight. Without the pending check, an item that never answers
  // would gather about 20 calls, one every 100 ms, before the first reached its 2000 ms timeout.
  void read(const QString& id) {
    auto it = items_.find(id);
    if (it == items_.end() || it->second.pending) return;
    Item& item = it->second;
    QDBusMessage call =
        QDBusMessage::createMethodCall(item.service, item.path, "org.freedesktop.DBus.Properties", "GetAll");
    call << QString(kItemInterface);
    item.pending = true;
    auto* watch = new QDBusPendingCallWatcher(bus_.asyncCall(call, 2000), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher* done) {
      done->deleteLater();
      // The item may have been dropped while the call was out, so it is looked up again by id; a
      // captured reference could dangle.
      auto it = items_.find(id);
      if (it == items_.end()) return;
      // Cleared before the error check, so a failed or timed-out read is tried again on the next
      // tick. The stored values stay as they were.
      it->second.pending = false;
      QDBusPendingReply<QVariantMap> reply = *done;
      if (!reply.isError()) update(it->second, reply.value());
    });
  }

  // The first reply prints title and status even when they are empty, and the tooltip if it can be
  // read. After that only differences are printed: "A" then "A" gives one line, "A" then "B" gives
  // two.
  void update(Item& item, const QVariantMap& props) {
    const bool first = !item.seen;
    item.seen = true;
    QString tipTitle, tipText;
    if (readToolTip(props.value("ToolTip"), &tipTitle, &tipText) &&
        (first || tipTitle != item.tipTitle || tipText != item.tipText)) {
      item.tipTitle = tipTitle;
      item.tipText = tipText;
      emitLine({"tooltip", item.service, tipTitle, tipText});
    }
    const QString title = props.value("Title").toString();
    if (first || title != item.title) {
      item.title = title;
      emitLine({"title", item.service, title});
    }
    const QString status = props.value("Status").toString();
    if (first || status != item.status) {
      item.status = status;
      emitLine({"status", item.service, status});
    }
  }

  // One connection can own several items, so the whole map is searched. An entry matching by both
  // service and owner is already gone when the second name's notice comes, so it is reported once.
  void dropService(const QString& name) {
    for (auto it = items_.begin(); it != items_.end();) {
      if (it->second.service != name && it->second.owner != name) {
        ++it;
        continue;
      }
      // Copied because erase destroys the key, and the signal below still needs it.
      const QString id = it->first;
      emitLine({"unregistered", it->second.service, it->second.path});
      it = items_.erase(it);
      Q_EMIT StatusNotifierItemUnregistered(id);
    }
  }

  QDBusConnection bus_;
  QDBusServiceWatcher owners_;
  QTimer poll_;
  std::map<QString, Item> items_;
};

}  // namespace

int main(int argc, char** argv) {
  // Blocked before Qt starts its threads, so only the signalfd sees them.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  const int stopFd = signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
  if (stopFd < 0) {
    std::perror("sni_watcher: signalfd");
    return 1;
  }

  QCoreApplication app(argc, argv);
  QSocketNotifier stopNotifier(stopFd, QSocketNotifier::Read);
  // A stop signal makes stopFd readable, which ends app.exec() and lets main return normally.
  QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "sni_watcher: no session bus: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  Watcher watcher(bus);
  // Exported before the name is claimed, so an item that reacts to the name appearing finds the
  // object already there.
  if (!bus.registerObject(kWatcherPath, &watcher,
                          QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals |
                              QDBusConnection::ExportAllProperties)) {
    std::fprintf(stderr, "sni_watcher: cannot export %s\n", kWatcherPath);
    return 1;
  }
  // Another watcher keeps its name: two would confuse every item.
  auto owned = bus.interface()->registerService(kWatcherService, QDBusConnectionInterface::DontQueueService,
                                                QDBusConnectionInterface::DontAllowReplacement);
  // Two failures meet here: the call itself went wrong, or it worked but the name belongs to
  // someone else. DontQueueService makes the second an immediate answer instead of a place in the
  // queue.
  if (!owned.isValid() || owned.value() != QDBusConnectionInterface::ServiceRegistered) {
    std::fprintf(stderr, "sni_watcher: cannot own %s: %s\n", kWatcherService,
                 qPrintable(owned.isValid() ? QString("taken") : owned.error().message()));
    return 1;
  }
  // Printed only once the name is owned, so a script can wait for this line before starting its
  // tray programs.
  emitLine({"ready"});
  // Tells programs already listening on the bus; those that start later can read
  // IsStatusNotifierHostRegistered.
  Q_EMIT watcher.StatusNotifierHostRegistered();
  const int status = app.exec();
  ::close(stopFd);
  return status;
}

#include "sni_watcher.moc"
