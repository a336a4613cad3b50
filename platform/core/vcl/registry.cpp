/*
 * Holds one open registry key at a time and reads, writes and deletes values in it. Opening goes
 * through one private routine that replaces the current key only after the new one has opened.
 * Values need an open key: without one, the tests and DeleteValue give false, ReadString gives
 * empty text, and the integer reads and all writes throw. The object owns the key handle and
 * closes it on a change of key or root and at its end.
 */
#include "platform/core/vcl/registry.h"

#include "platform/core/exceptions.h"

namespace lumbra {

TRegistry::TRegistry() = default;

TRegistry::TRegistry(REGSAM access) : access_(access) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY root) {
  if (root == root_) return;
  CloseKey();
  root_ = root;
}

void TRegistry::CloseKey() {
  if (current_) RegCloseKey(current_);
  // Zero marks that no key is open; the other methods test for it.
  current_ = 0;
  currentPath_.clear();
}

bool TRegistry::open(const std::string& key, bool canCreate, REGSAM access) {
  const bool absolute = !key.empty() && key[0] == '\\';
  // With no key open, a path without a leading backslash also starts at the root.
  const bool relative = !absolute && current_ != 0;
  const HKEY base = relative ? current_ : root_;
  const std::string sub = NormalRegPath(key);
  HKEY opened = 0;
  LONG e;
  if (canCreate)
    e = RegCreateKeyExA(base, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &opened, nullptr);
  else
    e = RegOpenKeyExA(base, sub.c_str(), 0, access, &opened);
  if (e != ERROR_SUCCESS) return false;
  // Must be built before CloseKey, which clears currentPath_. With "Software\A" open, "B" gives
  // "Software\A\B", while "\B" gives "B".
  const std::string path = relative ? NormalRegPath(currentPath_ + "\\" + sub) : sub;
  // The old key may be the base of the open above, so it is closed only now. A failed open has
  // already returned and left it in place.
  CloseKey();
  current_ = opened;
  currentPath_ = path;
  return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) { return open(key, canCreate, access_); }

bool TRegistry::OpenKeyReadOnly(const std::string& key) { return open(key, false, KEY_READ); }

bool TRegistry::KeyExists(const std::string& key) {
  const bool absolute = !key.empty() && key[0] == '\\';
  const HKEY base = (!absolute && current_) ? current_ : root_;
  HKEY probe = 0;
  if (RegOpenKeyExA(base, NormalRegPath(key).c_str(), 0, KEY_READ, &probe) != ERROR_SUCCESS) return false;
  // The probe is a handle of its own; the current key and path are untouched.
  RegCloseKey(probe);
  return true;
}

bool TRegistry::ValueExists(const std::string& name) {
  if (!current_) return false;
  // Asks for neither type nor data, so a value of any type counts.
  return RegQueryValueExA(current_, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::string TRegistry::ReadString(const std::string& name) {
  DWORD type = REG_NONE;
  DWORD size = 0;
  // A value that can't be queried counts as missing.
  if (!current_ || RegQueryValueExA(current_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return std::string();
  // Comes before the type test, so a value without data reads as empty whatever its type.
  if (size == 0) return std::string();
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw ERegistryException(Format("Invalid data type for '%s'", name));
  std::vector<BYTE> buf(size);
  // The value can change between the two queries, so the type is tested again and only the size
  // reported now is used.
  if (RegQueryValueExA(current_, name.c_str(), nullptr, &type, buf.data(), &size) != ERROR_SUCCESS)
    throw ERegistryException(Format("Failed to get data for '%s'", name));
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw ERegistryException(Format("Invalid data type for '%s'", name));
  // The text ends at its first zero byte; a terminator is not required.
  std::string text(buf.begin(), buf.begin() + size);
  return text.substr(0, text.find('\0'));
}

int TRegistry::ReadInteger(const std::string& name) {
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (!current_ || RegQueryValueExA(current_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    throw ERegistryException(Format("Failed to get data for '%s'", name));
  // Only a REG_DWORD of four bytes is accepted; number text in a REG_SZ is not converted.
  if (type != REG_DWORD || size != 4) throw ERegistryException(Format("Invalid data type for '%s'", name));
  BYTE b[4] = {};
  size = sizeof(b);
  if (RegQueryValueExA(current_, name.c_str(), nullptr, &type, b, &size) != ERROR_SUCCESS || size != 4)
    throw ERegistryException(Format("Failed to get data for '%s'", name));
  // The lowest byte comes first: 01 02 00 00 gives 513. Values from 0x80000000 up come out
  // negative.
  const DWORD v = DWORD{b[0]} | (DWORD{b[1]} << 8) | (DWORD{b[2]} << 16) | (DWORD{b[3]} << 24);
  return static_cast<int>(v);
}

bool TRegistry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

void TRegistry::putData(const std::string& name, DWORD type, const std::vector<BYTE>& data) {
  // With no key open, the write throws just as a failed one does.
  if (!current_ ||
      RegSetValueExA(current_, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
    throw ERegistryException(Format("Failed to set data for '%s'", name));
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  // The characters only: no terminating zero is stored.
  putData(name, REG_SZ, std::vector<BYTE>(value.begin(), value.end()));
}

void TRegistry::WriteInteger(const std::string& name, int value) {
  putData(name, REG_DWORD, RegDword(static_cast<DWORD>(value)).data);
}

void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

bool TRegistry::DeleteValue(const std::string& name) {
  return current_ && RegDeleteValueA(current_, name.c_str()) == ERROR_SUCCESS;
}

}  // namespace lumbra
