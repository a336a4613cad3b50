// HKEY_CLASSES_ROOT as a read-only view of the freedesktop MIME data, holding
// what a lookup of a file type's open command needs:
//   "<.ext>"                         default value: the extension's MIME
//                                    type (Qt's MIME database); the key is
//                                    there when the database knows the
//                                    extension
//   "<type>"                         there when the database knows the type
//   "<type>\shell\open\command"      default value: the Exec line of the
//                                    desktop's default application for the
//                                    type (GIO, which reads mimeapps.list in
//                                    the standard order); the key and its
//                                    parents "shell" and "shell\open" are
//                                    there only when a default application is
// Nothing else exists. Every question is answered from the data as it is
// when asked; every change is refused with ERROR_ACCESS_DENIED.
#pragma once

#include <optional>
#include <string>

#include "platform/core/kernel/registry_store.h"

namespace lumbra::linuxp {

class ClassesView : public RegistryStore {
 public:
  LONG openKey(const std::string& path, bool write) override;
  LONG createKey(const std::string& path, bool write, bool* created) override;
  LONG queryValue(const std::string& path, const std::string& name, RegValue* out) override;
  LONG setValue(const std::string& path, const std::string& name, const RegValue& value) override;
  LONG deleteValue(const std::string& path, const std::string& name) override;

 private:
  struct Key {
    std::optional<std::string> defaultValue;
  };
  // nullopt when the key doesn't exist.
  std::optional<Key> lookUp(const std::string& path) const;
};

}  // namespace lumbra::linuxp
