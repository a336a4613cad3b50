// Where a registry root keeps its keys. The Win32 registry calls
// (registry.h) resolve a root key to one of these stores; a store answers
// for paths below its root. Paths are backslash-separated key names without
// a leading backslash ("" is the root itself); key and value names compare
// without case, as on Windows, and keep the spelling they were created with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/wintypes.h"

namespace lumbra {

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

struct RegValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  bool operator==(const RegValue&) const = default;
};

// Helpers for building values: a text is stored as its characters without a
// terminator, a number as four little-endian bytes.
RegValue RegString(const std::string& text, DWORD type = REG_SZ);
RegValue RegDword(DWORD value);
RegValue RegBinary(std::vector<BYTE> bytes);

// ASCII case folding, as the registry compares names.
bool RegNameEquals(std::string_view a, std::string_view b);

// Splits "A\B\C" into its key names; empty names (doubled, leading or
// trailing backslashes) are dropped.
std::vector<std::string> SplitRegPath(const std::string& path);
std::string JoinRegPath(const std::vector<std::string>& parts);
// The same as JoinRegPath(SplitRegPath(path)), in one pass.
std::string NormalRegPath(std::string_view path);

class RegistryStore {
 public:
  virtual ~RegistryStore() = default;

  // Opens an existing key. `write` asks for the right to change it; a store
  // that can't be changed still opens, and refuses each change with
  // ERROR_ACCESS_DENIED. ERROR_SUCCESS or ERROR_FILE_NOT_FOUND.
  virtual LONG openKey(const std::string& path, bool write) = 0;
  // Opens a key, creating it and any missing parents. `created` (optional)
  // tells whether anything was made.
  virtual LONG createKey(const std::string& path, bool write, bool* created) = 0;
  // ERROR_FILE_NOT_FOUND when the key or the value is missing. The default
  // value has the empty name.
  virtual LONG queryValue(const std::string& path, const std::string& name, RegValue* out) = 0;
  virtual LONG setValue(const std::string& path, const std::string& name, const RegValue& value) = 0;
  virtual LONG deleteValue(const std::string& path, const std::string& name) = 0;

  // The store's change notice: a count that moves whenever anything in the
  // store may have changed, so a reader can keep what it read while the
  // count stands. Nullopt: the store can't tell, so every read must be made.
  virtual std::optional<std::uint64_t> changeCount() const { return std::nullopt; }
};

// An in-memory tree of keys and values, in the order they were made.
class RegistryTree {
 public:
  struct Key {
    std::string name;
    std::vector<Key> subkeys;
    std::vector<std::pair<std::string, RegValue>> values;

    Key* subkey(std::string_view name);
    const Key* subkey(std::string_view name) const;
    const RegValue* value(const std::string& name) const;
    void setValue(const std::string& name, RegValue v);
    bool deleteValue(const std::string& name);
  };

  Key* find(const std::string& path);
  const Key* find(const std::string& path) const;
  // Makes the key and its missing parents; `created` tells whether any was new.
  Key& create(const std::string& path, bool* created = nullptr);

  const Key& root() const { return root_; }
  bool empty() const { return root_.subkeys.empty() && root_.values.empty(); }
  void clear() { root_ = Key{}; }

  // Visits every key below the root, parents before children, with its path.
  template <typename F>
  void forEachKey(F&& fn) const {
    std::string path;
    visit(root_, path, fn);
  }

 private:
  template <typename F>
  static void visit(const Key& k, std::string& path, F& fn) {
    for (const Key& sub : k.subkeys) {
      const std::size_t mark = path.size();
      if (!path.empty()) path += '\\';
      path += sub.name;
      fn(path, sub);
      visit(sub, path, fn);
      path.resize(mark);
    }
  }

  Key root_;
};

// A store over a RegistryTree, optionally refusing every change. Changes are
// proposed to `commit` before they take effect, so a store that persists its
// tree can refuse a change it could not save and keep what it had.
class TreeRegistryStore : public RegistryStore {
 public:
  explicit TreeRegistryStore(bool readOnly = false) : readOnly_(readOnly) {}

  LONG openKey(const std::string& path, bool write) override;
  LONG createKey(const std::string& path, bool write, bool* created) override;
  LONG queryValue(const std::string& path, const std::string& name, RegValue* out) override;
  LONG setValue(const std::string& path, const std::string& name, const RegValue& value) override;
  LONG deleteValue(const std::string& path, const std::string& name) override;

  std::optional<std::uint64_t> changeCount() const override { return changes_; }

  bool readOnly() const { return readOnly_; }
  // Direct access for whoever fills the store (a loader, a test); bypasses
  // the read-only rule and `commit`. Counted as a change, since the caller
  // may change anything.
  RegistryTree& tree() {
    ++changes_;
    return tree_;
  }
  const RegistryTree& tree() const { return tree_; }

 protected:
  // Called with the tree as it would be after a change; anything but
  // ERROR_SUCCESS refuses the change and leaves the tree as it was.
  virtual LONG commit(const RegistryTree& next);

 private:
  template <typename Change>
  LONG change(Change&& fn);

  RegistryTree tree_;
  bool readOnly_;
  std::uint64_t changes_ = 0;
};

}  // namespace lumbra
