// The class library's registry object, over the Win32 registry calls.
#pragma once

#include <string>
#include <vector>

#include "platform/core/kernel/registry.h"

namespace lumbra {

// The class library's registry object. Paths beginning with "\" are
// absolute under RootKey; others are relative to the open key.
class TRegistry {
 public:
  TRegistry();
  explicit TRegistry(REGSAM access);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return root_; }
  // Closes the open key when the root changes.
  void SetRootKey(HKEY root);
  REGSAM Access() const { return access_; }
  void SetAccess(REGSAM access) { access_ = access; }
  HKEY CurrentKey() const { return current_; }
  // The open key's path below the root, without a leading backslash.
  const std::string& CurrentPath() const { return currentPath_; }

  // Opens `key` (creating it when `canCreate`) with Access and makes it
  // current; on failure the previous key stays current.
  bool OpenKey(const std::string& key, bool canCreate);
  // Opens an existing key for reading only, whatever Access says.
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  bool KeyExists(const std::string& key);
  bool ValueExists(const std::string& name);

  // A missing value reads as the empty text; a value of another type than
  // REG_SZ/REG_EXPAND_SZ raises "Invalid data type for '%s'" (unless it
  // holds no data, which reads as empty).
  std::string ReadString(const std::string& name);
  void WriteString(const std::string& name, const std::string& value);
  int ReadInteger(const std::string& name);
  void WriteInteger(const std::string& name, int value);
  bool ReadBool(const std::string& name);
  void WriteBool(const std::string& name, bool value);
  bool DeleteValue(const std::string& name);

 private:
  bool open(const std::string& key, bool canCreate, REGSAM access);
  void putData(const std::string& name, DWORD type, const std::vector<BYTE>& data);

  HKEY root_ = HKEY_CURRENT_USER;
  REGSAM access_ = KEY_ALL_ACCESS;
  HKEY current_ = 0;
  std::string currentPath_;
};

}  // namespace lumbra
