// HKEY_CURRENT_USER kept as a REGEDIT4 file, by default
// $XDG_CONFIG_HOME/lumbra/registry.reg ($HOME/.config when unset).
//
// The file is read once, at construction. Every change rewrites it whole and
// replaces it atomically (temporary file "registry.reg.XXXXXX.tmp" in the
// same directory, fsync, rename), keeping the file's permissions; a change
// that can't be saved is refused and the store keeps what it had. A save
// first removes the temporary files of saves that were killed.
//
// A file that can't be read or parsed is never overwritten: the store starts
// empty and says so once on stderr; before its first save it moves the bad
// file aside to "registry.reg.bad" (or ".bad.1", ".bad.2" ... if that name
// is taken), so the user's text is kept for repair.
#pragma once

#include <string>

#include "platform/core/kernel/registry_store.h"

namespace lumbra::linuxp {

class FileRegistryStore : public TreeRegistryStore {
 public:
  FileRegistryStore();
  explicit FileRegistryStore(std::string path);

  // Empty when neither XDG_CONFIG_HOME nor a home directory is known.
  static std::string DefaultPath();

  const std::string& path() const { return path_; }
  // Why the file couldn't be loaded (empty when it loaded or didn't exist).
  const std::string& loadError() const { return loadError_; }
  // Where a bad file was moved, once it has been.
  const std::string& movedAsideTo() const { return movedAside_; }

 protected:
  LONG commit(const RegistryTree& next) override;

 private:
  void load();
  bool moveAside();

  std::string path_;
  std::string loadError_;
  std::string movedAside_;
  bool damaged_ = false;  // a file is there that we couldn't load
};

}  // namespace lumbra::linuxp
