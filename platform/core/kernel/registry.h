// The Win32 registry calls over the platform's stores, and the class
// library's registry object TRegistry on top of them.
#pragma once

#include <string>

#include "platform/core/kernel/registry_store.h"
#include "platform/core/wintypes.h"

namespace lumbra {

using REGSAM = DWORD;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM DELETE = 0x00010000;
constexpr REGSAM READ_CONTROL = 0x00020000;
constexpr REGSAM WRITE_DAC = 0x00040000;
constexpr REGSAM WRITE_OWNER = 0x00080000;
constexpr REGSAM STANDARD_RIGHTS_READ = READ_CONTROL;
constexpr REGSAM STANDARD_RIGHTS_WRITE = READ_CONTROL;
constexpr REGSAM KEY_READ = STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
constexpr REGSAM KEY_WRITE = STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// The store behind a predefined root key (nullptr: none, the root can't be
// opened).
RegistryStore* RootStore(HKEY root);

// Null or empty `subKey` opens another handle to `key` itself.
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM desired, HKEY* result);
LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM desired,
                     const void* security, HKEY* result, DWORD* disposition);
// With `data` null only the type and size are returned; a buffer that is too
// small gives ERROR_MORE_DATA and the size needed.
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValueA(HKEY key, const char* name);
LONG RegCloseKey(HKEY key);
// Keys opened and not yet closed (a leak check for tests and diagnostics).
std::size_t OpenRegistryKeyCount();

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
