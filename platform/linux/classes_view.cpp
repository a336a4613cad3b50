#include "platform/linux/classes_view.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <vector>

#include "platform/linux/default_app.h"

namespace lumbra::linuxp {

namespace {

constexpr const char* kOpenCommandPath[] = {"shell", "open", "command"};

// The MIME type the database gives a file name ending in `extension`, or
// empty when it knows none.
std::string typeOfExtension(const std::string& extension) {
  QMimeDatabase db;
  QMimeType type = db.mimeTypeForFile(QStringLiteral("x") + QString::fromStdString(extension),
                                      QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return std::string();
  return type.name().toStdString();
}

bool isKnownType(const std::string& name) {
  QMimeDatabase db;
  return db.mimeTypeForName(QString::fromStdString(name)).isValid();
}

// The Exec line of the desktop's default application for the type, or
// nullopt when the desktop has none.
std::optional<std::string> defaultOpenCommand(const std::string& type) {
  QMimeDatabase db;
  // Defaults are listed under the canonical spelling of the type.
  return DefaultAppCommand(db.mimeTypeForName(QString::fromStdString(type)).name().toStdString());
}

}  // namespace

auto ClassesView::lookUp(const std::string& path) const -> std::optional<Key> {
  const std::vector<std::string> names = SplitRegPath(path);
  if (names.empty()) return Key{};  // the root
  const std::string& first = names.front();
  if (first.front() == '.') {
    if (names.size() != 1) return std::nullopt;
    std::string type = typeOfExtension(first);
    if (type.empty()) return std::nullopt;
    return Key{type};
  }
  if (names.size() > 1 + std::size(kOpenCommandPath) || !isKnownType(first)) return std::nullopt;
  if (names.size() == 1) return Key{};
  for (std::size_t i = 1; i < names.size(); ++i)
    if (!RegNameEquals(names[i], kOpenCommandPath[i - 1])) return std::nullopt;
  std::optional<std::string> command = defaultOpenCommand(first);
  if (!command) return std::nullopt;
  if (names.size() == 1 + std::size(kOpenCommandPath)) return Key{*command};
  return Key{};
}

LONG ClassesView::openKey(const std::string& path, bool /*write*/) {
  return lookUp(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG ClassesView::createKey(const std::string& path, bool /*write*/, bool* created) {
  if (!lookUp(path)) return ERROR_ACCESS_DENIED;
  if (created) *created = false;
  return ERROR_SUCCESS;
}

LONG ClassesView::queryValue(const std::string& path, const std::string& name, RegValue* out) {
  std::optional<Key> key = lookUp(path);
  if (!key || !name.empty() || !key->defaultValue) return ERROR_FILE_NOT_FOUND;
  if (out) *out = RegString(*key->defaultValue);
  return ERROR_SUCCESS;
}

LONG ClassesView::setValue(const std::string&, const std::string&, const RegValue&) { return ERROR_ACCESS_DENIED; }

LONG ClassesView::deleteValue(const std::string&, const std::string&) { return ERROR_ACCESS_DENIED; }

}  // namespace lumbra::linuxp
