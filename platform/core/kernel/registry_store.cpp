/*
 * Keeps keys in an in-memory tree and makes each edit through the store work like a transaction:
 * the edit runs on a copy of the tree, the copy is offered to commit, and only then does it
 * replace the live tree and move the change count. Reads walk the live tree directly, one path
 * name at a time, and key and value names both match through RegNameEquals. The editing calls look
 * for their key or value in the live tree first, so the edit that follows can count on finding the
 * key in the copy.
 */
#include "platform/core/kernel/registry_store.h"

#include <algorithm>
#include <utility>

namespace lumbra {

namespace {
// Only a to z are folded, whatever the locale; accented letters and other bytes compare exactly as
// they are.
char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool RegNameEquals(std::string_view a, std::string_view b) {
  // Names are nearly always asked for as they were written: the plain
  // comparison settles most lookups, which run on every sampling tick.
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  // The lengths are known to be equal here, which this form of std::equal needs: it takes no end
  // for b.
  return std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

RegValue RegString(const std::string& text, DWORD type) {
  return RegValue{type, std::vector<BYTE>(text.begin(), text.end())};
}

// Shifting fixes the byte order whatever the host's own: 0x12345678 is stored as 78 56 34 12.
RegValue RegDword(DWORD value) {
  return RegValue{REG_DWORD,
                  {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                   static_cast<BYTE>(value >> 24)}};
}

RegValue RegBinary(std::vector<BYTE> bytes) { return RegValue{REG_BINARY, std::move(bytes)}; }

std::vector<std::string> SplitRegPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The last name has no backslash after it, so its end is set to the path's size and start then
  // passes it, which ends the loop. An empty path gives no parts.
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string NormalRegPath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      // The separator goes in only ahead of a second or later name, so "\A\\B\" comes out as
      // "A\B".
      if (!out.empty()) out += '\\';
      out.append(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return out;
}

std::string JoinRegPath(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '\\';
    out += p;
  }
  return out;
}

// --- RegistryTree ---

RegistryTree::Key* RegistryTree::Key::subkey(std::string_view n) {
  // The pointer returned points into the vector, so it holds only until a subkey is added to this
  // key.
  for (Key& k : subkeys)
    if (RegNameEquals(k.name, n)) return &k;
  return nullptr;
}

const RegistryTree::Key* RegistryTree::Key::subkey(std::string_view n) const {
  for (const Key& k : subkeys)
    if (RegNameEquals(k.name, n)) return &k;
  return nullptr;
}

const RegValue* RegistryTree::Key::value(const std::string& n) const {
  for (const auto& [name, v] : values)
    if (RegNameEquals(name, n)) return &v;
  return nullptr;
}

void RegistryTree::Key::setValue(const std::string& n, RegValue v) {
  for (auto& [name, old] : values)
    if (RegNameEquals(name, n)) {
      old = std::move(v);  // keeps the spelling it was made with
      return;
    }
  values.emplace_back(n, std::move(v));
}

bool RegistryTree::Key::deleteValue(const std::string& n) {
  auto it = std::find_if(values.begin(), values.end(), [&](const auto& e) { return RegNameEquals(e.first, n); });
  if (it == values.end()) return false;
  values.erase(it);
  return true;
}

// Casting const away is allowed because this overload is only reached through a non-const tree.
RegistryTree::Key* RegistryTree::find(const std::string& path) {
  return const_cast<Key*>(static_cast<const RegistryTree*>(this)->find(path));
}

// Walks the path's names in place: lookups run on every sampling tick.
const RegistryTree::Key* RegistryTree::find(const std::string& path) const {
  // A path with no names in it never leaves the root, so "" and "\" both find the root key.
  const Key* k = &root_;
  const std::string_view rest(path);
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string_view::npos) end = rest.size();
    if (end > start) {
      k = k->subkey(rest.substr(start, end - start));
      if (!k) return nullptr;
    }
    start = end + 1;
  }
  return k;
}

RegistryTree::Key& RegistryTree::create(const std::string& path, bool* created) {
  bool made = false;
  Key* k = &root_;
  for (const auto& part : SplitRegPath(path)) {
    Key* sub = k->subkey(part);
    if (!sub) {
      // Growing the vector may move the sibling keys, so the new key's address is taken afterwards
      // and earlier pointers to its siblings may no longer hold.
      k->subkeys.push_back(Key{part, {}, {}});
      sub = &k->subkeys.back();
      made = true;
    }
    k = sub;
  }
  if (created) *created = made;
  // With only A present, creating "A\B\C" adds B and C and reports true; with all three present it
  // reports false.
  return *k;
}

// --- TreeRegistryStore ---

LONG TreeRegistryStore::commit(const RegistryTree&) { return ERROR_SUCCESS; }

// Runs fn on a copy of the tree. A refusal by the read-only rule, by fn or by commit returns its
// error with the live tree and the count untouched.
template <typename Change>
LONG TreeRegistryStore::change(Change&& fn) {
  if (readOnly_) return ERROR_ACCESS_DENIED;
  // The whole tree is copied for each edit, so fn must look its key up in the copy; a pointer
  // found in tree_ would change the live tree before commit has agreed.
  RegistryTree next = tree_;
  if (LONG e = fn(next); e != ERROR_SUCCESS) return e;
  if (LONG e = commit(next); e != ERROR_SUCCESS) return e;
  tree_ = std::move(next);
  ++changes_;
  return ERROR_SUCCESS;
}

LONG TreeRegistryStore::openKey(const std::string& path, bool write) {
  // A read-only store opens with any rights asked for, as the machine's
  // branch did on Windows 9x; its writes are refused one by one.
  (void)write;
  return tree_.find(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG TreeRegistryStore::createKey(const std::string& path, bool /*write*/, bool* created) {
  if (created) *created = false;
  // An existing key returns before change, so this succeeds on a read-only store too, without a
  // commit or a new count.
  if (tree_.find(path)) return ERROR_SUCCESS;
  LONG e = change([&](RegistryTree& next) {
    next.create(path);
    return static_cast<LONG>(ERROR_SUCCESS);
  });
  // The flag is set only once the commit has gone through; a refused creation leaves it false.
  if (e == ERROR_SUCCESS && created) *created = true;
  return e;
}

LONG TreeRegistryStore::queryValue(const std::string& path, const std::string& name, RegValue* out) {
  const auto* k = tree_.find(path);
  const RegValue* v = k ? k->value(name) : nullptr;
  if (!v) return ERROR_FILE_NOT_FOUND;
  // The value is copied out, so later edits don't affect it; a null out merely tests that the
  // value exists.
  if (out) *out = *v;
  return ERROR_SUCCESS;
}

LONG TreeRegistryStore::setValue(const std::string& path, const std::string& name, const RegValue& value) {
  // This check is what lets the edit below use the result of find without testing it. Writing a
  // value equal to the old one still commits and moves the count.
  if (!tree_.find(path)) return ERROR_FILE_NOT_FOUND;
  return change([&](RegistryTree& next) {
    next.find(path)->setValue(name, value);
    return static_cast<LONG>(ERROR_SUCCESS);
  });
}

LONG TreeRegistryStore::deleteValue(const std::string& path, const std::string& name) {
  const auto* k = tree_.find(path);
  if (!k || !k->value(name)) return readOnly_ ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
  return change([&](RegistryTree& next) {
    next.find(path)->deleteValue(name);
    return static_cast<LONG>(ERROR_SUCCESS);
  });
}

}  // namespace lumbra
