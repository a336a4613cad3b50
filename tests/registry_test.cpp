// The registry: the REGEDIT4 format, the Win32 calls over the stores,
// TRegistry, and the per-user registry file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/kernel/regedit4.h"
#include "platform/core/vcl/registry.h"
#include "platform/core/kernel/registry_store.h"
#include "platform/core/platform.h"
#include "platform/core/vcl/exceptions.h"
#include "platform/linux/registry_file_store.h"
#include "platform/sim/sim_machine.h"
#include "tests/temp_tree.h"

namespace fs = std::filesystem;
using namespace lumbra;

namespace {

// Binary mode keeps carriage returns and NUL bytes as they are on disk, which the exact text
// comparisons below rely on. A file that can't be opened reads as an empty string, with no failure
// reported here.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces what the file held. It makes no directories, so the tests create the parent first, and
// the stream is closed on return, so a store made next sees the whole text.
void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::string fixture(const std::string& rel) { return std::string(LUMBRA_FIXTURES) + "/" + rel; }

// A missing key and a missing value both give null. The checks that dereference the result
// straight away count on the entry being there; the others compare with null first.
const RegValue* value(const RegistryTree& t, const std::string& key, const std::string& name) {
  const auto* k = t.find(key);
  return k ? k->value(name) : nullptr;
}

// A set makes the comparison independent of the order in which the directory lists its entries.
// Subdirectories and symbolic links are listed too, not only regular files.
std::set<std::string> names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// The bytes are taken as ints so that characters and values such as 0xff can stand in one braced
// list. Nothing is appended: a string's closing zero has to be given by the caller.
RegValue hex(DWORD type, std::initializer_list<int> bytes) {
  RegValue v{type, {}};
  for (int b : bytes) v.data.push_back(static_cast<BYTE>(b));
  return v;
}

}  // namespace

// --- REGEDIT4 ---

// Key paths lose their empty names (doubled and outer backslashes), in one
// pass as in the split-and-join form.
TEST(RegistryPaths, NormalFormDropsEmptyNames) {
  // The fourth path has three empty names, one before its leading backslash, one inside the
  // doubled one and one after the last. Dropping them leaves two names and a single backslash.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"\\", ""}, {"a", "a"}, {"\\Software\\\\Lumbra\\", "Software\\Lumbra"}, {"a\\b\\c", "a\\b\\c"}};
  for (const auto& [path, normal] : cases) {
    EXPECT_EQ(NormalRegPath(path), normal) << path;
    EXPECT_EQ(NormalRegPath(path), JoinRegPath(SplitRegPath(path))) << path;
  }
}

// The second argument of the parser is the root that each [key] line must begin with. It is cut
// off while reading, so the lookups here use paths below the root.
TEST(Regedit4, ReadsEveryKindOfEntry) {
  const RegistryTree t = ParseRegedit4(readFile(fixture("registry/all-types.reg")), "HKEY_CURRENT_USER");
  const std::string k = "Software\\lumbra";
  EXPECT_EQ(*value(t, k, ""), RegString("default text"));
  EXPECT_EQ(*value(t, k, "TITLE"), RegString("true"));  // names without case
  EXPECT_EQ(*value(t, k, "path"), RegString("C:\\Program Files\\Lumbra\\"));
  EXPECT_EQ(*value(t, k, "quote"), RegString("say \"hi\""));
  EXPECT_EQ(*value(t, k, "update"), RegDword(250));
  EXPECT_EQ(*value(t, k, "blob"), hex(REG_BINARY, {0, 1, 0x7f, 0x80, 0xff}));
  ASSERT_NE(value(t, k, "long"), nullptr);
  EXPECT_EQ(value(t, k, "long")->data.size(), 32u);  // joined across the continuation
  EXPECT_EQ(value(t, k, "long")->data.back(), 0x1f);
  EXPECT_EQ(*value(t, k, "expand"), hex(REG_EXPAND_SZ, {'%', 'H', 'O', 'M', 'E', '%', 0}));
  // Two strings, each closed by a zero, and one more zero that closes the list. The bytes are kept
  // raw and not split into strings.
  EXPECT_EQ(*value(t, k, "multi"), hex(7, {'a', 0, 'b', 0, 0}));
  EXPECT_EQ(*value(t, k, "empty"), hex(REG_BINARY, {}));
  EXPECT_NE(t.find("software\\empty key"), nullptr);
  // Deletion entries are skipped, with what they carry.
  EXPECT_EQ(t.find("Software\\Gone"), nullptr);
  EXPECT_EQ(value(t, "Software\\lumbra\\Sub", "x"), nullptr);
  // Lookups ignore case, but the stored name keeps the case it was written in. Being first in the
  // list also shows that the skipped entries left nothing ahead of it.
  EXPECT_EQ(t.find("Software\\lumbra\\Sub")->values.front().first, "Mixed Case");
}

TEST(Regedit4, WriteThenReadGivesTheSameTree) {
  const RegistryTree t = ParseRegedit4(readFile(fixture("registry/all-types.reg")), "HKEY_CURRENT_USER");
  const std::string text = WriteRegedit4(t, "HKEY_CURRENT_USER");
  const RegistryTree again = ParseRegedit4(text, "HKEY_CURRENT_USER");
  // Writing what was just read has to give the same text again, so repeated loads and saves can't
  // make the file drift.
  EXPECT_EQ(WriteRegedit4(again, "HKEY_CURRENT_USER"), text);
  std::vector<std::string> paths;
  again.forEachKey([&](const std::string& p, const RegistryTree::Key& key) {
    paths.push_back(p);
    const auto* orig = t.find(p);
    // Inside the lambda an ASSERT leaves only this call, so the remaining keys are still visited.
    ASSERT_NE(orig, nullptr) << p;
    EXPECT_EQ(key.values, orig->values) << p;
  });
  // The loop above looks up only the keys that came back, so a key lost on the way would go
  // unnoticed without this count.
  EXPECT_EQ(paths.size(), 4u);  // Software, lumbra, lumbra\Sub, Empty Key
  // Long hex lists are wrapped, so no written line is overly long.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST(Regedit4, KeepsDataThatPlainStringsCannotHold) {
  RegistryTree t;
  auto& k = t.create("Software\\lumbra");
  // A quoted string stands for its characters without a closing zero, and a dword has four bytes.
  // The zero here, the line break in the next value and the two-byte dword after it would
  // therefore come back changed in the plain notation, and need another one.
  k.setValue("terminated", hex(REG_SZ, {'o', 'k', 0}));
  k.setValue("lines", RegString("one\r\ntwo"));
  k.setValue("short dword", hex(REG_DWORD, {1, 2}));
  // Backslashes and quotes have to be escaped in names just as in string data, or the name would
  // end early when read back.
  k.setValue("back\\slash \"name\"", RegString("x"));
  const RegistryTree back = ParseRegedit4(WriteRegedit4(t, "HKEY_CURRENT_USER"), "HKEY_CURRENT_USER");
  EXPECT_EQ(back.find("Software\\lumbra")->values, k.values);
}

TEST(Regedit4, AcceptsCrLfLinesAndAnEmptyText) {
  const RegistryTree t = ParseRegedit4(readFile(fixture("registry/crlf.reg")), "HKEY_CURRENT_USER");
  EXPECT_EQ(*value(t, "Software\\lumbra", "ontop"), RegString("false"));
  EXPECT_TRUE(ParseRegedit4("", "HKEY_CURRENT_USER").empty());
  // A UTF-8 byte order mark ahead of the header is passed over.
  EXPECT_TRUE(ParseRegedit4("\xEF\xBB\xBFREGEDIT4\n", "HKEY_CURRENT_USER").empty());
}

// Each case has one fault. The error must carry the number of the line where that fault stands,
// also where the line is only reached through a valid start.
TEST(Regedit4, RejectsMalformedTextNamingTheLine) {
  struct Case {
    std::string text;
    int line;
    std::string mentions;
  };
  const std::string head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n";
  // Numbers may have fewer digits than their full width: in "hex:1,234" the 1 passes and the third
  // digit of 234 is the fault, and in "dword:12 34" the 12 passes and the text after it is the
  // fault. The last column is only a fragment of the expected message.
  const Case cases[] = {
      {"Windows Registry Editor Version 5.00\n", 1, "REGEDIT4"},
      {"REGEDIT4\n\"a\"=\"b\"\n", 2, "before any [key]"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n", 2, "not under HKEY_CURRENT_USER"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\n", 2, "']'"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\\\Software]\n", 2, "empty key name"},
      {head + "\"a\"=\"b\\n\"\n", 4, "unknown escape"},
      {head + "\"a\"=\"unterminated\n", 4, "unterminated string"},
      {head + "\"a\" \"b\"\n", 4, "expected '='"},
      {head + "\"a\"=dword:123456789\n", 4, "more than 8"},
      {head + "\"a\"=dword:\n", 4, "hex digits"},
      {head + "\"a\"=dword:12 34\n", 4, "unexpected text"},
      {head + "\"a\"=hex:1,234\n", 4, "more than 2"},
      {head + "\"a\"=hex:01;02\n", 4, "','"},
      {head + "\"a\"=hex(2:00\n", 4, "\"):\""},
      {head + "\"a\"=str\n", 4, "unrecognised value data"},
      {head + "\"a\"=\"b\" trailing\n", 4, "unexpected text"},
      {head + "\n\"a\"=hex:01,\\", 5, "continues past the end"},
      {head + "garbage\n", 4, "unexpected text"},
      // Read as they stand, these names could never be written back.
      {head + "\"ti\rtle\"=\"b\"\n", 4, "value name holds a carriage return"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Soft\rware]\n", 2, "key name holds a carriage return"},
  };
  for (const auto& c : cases) {
    try {
      ParseRegedit4(c.text, "HKEY_CURRENT_USER");
      // A nonfatal failure, so one wrongly accepted text doesn't keep the later cases from
      // running. An exception of another type isn't caught below and fails the test.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const Regedit4Error& e) {
      EXPECT_EQ(e.line(), c.line) << e.what();
      // The number is checked twice, as the error's own field and as the "line N: " in its
      // message, because a user sees only the message.
      EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line) + ": "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
  // A file of NUL bytes (a crash on some file systems leaves one) is said
  // to be what it is.
  const struct {
    // Built with an explicit length, since a C string would end at its first zero. In the first
    // case REGEDIT4 and the line feed fill bytes 0 to 8, so the zero is byte 9 of 10.
    std::string text;
    const char* says;
  } nuls[] = {
      {std::string("REGEDIT4\n\0", 10), "the file's 10 bytes hold 1 NUL byte, the first at byte 9"},
      {std::string(4096, '\0'), "the file's 4096 bytes hold 4096 NUL bytes, the first at byte 0"},
  };
  for (const auto& n : nuls) {
    try {
      ParseRegedit4(n.text, "HKEY_CURRENT_USER");
      ADD_FAILURE() << "accepted " << n.text.size() << " bytes with NULs";
    } catch (const Regedit4Error& e) {
      EXPECT_NE(std::string(e.what()).find(n.says), std::string::npos) << e.what();
    }
  }
}

// Our writer wraps a binary value every 25 bytes or so: a large one is a
// logical line of thousands of continued ones, also with CRLF line ends,
// and the lines after it keep their numbers.
TEST(Regedit4, ALongWrappedValueReadsBackWhole) {
  std::vector<BYTE> bytes(64 * 1024);
  // The factor is odd, so each run of 256 bytes holds every byte value once: 7, 138, 13 and so on.
  // A lost or repeated piece of a line shifts the pattern and shows in the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 131 + 7);
  RegistryTree t;
  auto& k = t.create("Software\\lumbra");
  k.setValue("blob", RegBinary(bytes));
  // This value comes after the long one, so it is found only if the parser ends the continued line
  // at the right place.
  k.setValue("after", RegString("x"));
  const std::string text = WriteRegedit4(t, "HKEY_CURRENT_USER");
  const auto lines = std::count(text.begin(), text.end(), '\n');
  // At about 25 bytes a line, 65536 bytes take some 2600 lines. The check makes sure the text
  // really is wrapped, as the rest of the test would prove little otherwise.
  ASSERT_GT(lines, 2000);
  // The same text with a carriage return before each line feed. The number of lines stays the
  // same, so `lines` holds for both forms.
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  for (const std::string& form : {text, crlf}) {
    const RegistryTree back = ParseRegedit4(form, "HKEY_CURRENT_USER");
    ASSERT_NE(back.find("Software\\lumbra"), nullptr);
    // Compared as a plain bool, so a mismatch doesn't print both 64 KiB values.
    EXPECT_TRUE(back.find("Software\\lumbra")->values == k.values);
    try {
      ParseRegedit4(form + "garbage\n", "HKEY_CURRENT_USER");
      ADD_FAILURE() << "accepted a garbage line";
    } catch (const Regedit4Error& e) {
      // The text ends with a line feed, so the added garbage stands on the line after the last of
      // `lines`. The number comes out right only if each continued line was counted by itself.
      EXPECT_EQ(e.line(), lines + 1);
    }
  }
}

TEST(Regedit4, RefusesToWriteANameWithALineBreak) {
  RegistryTree t;
  // The tree accepts such a name without complaint; it is the writer that refuses it, because the
  // format has no way to express a line break in a name.
  t.create("Software").setValue("two\nlines", RegString("x"));
  EXPECT_THROW(WriteRegedit4(t, "HKEY_CURRENT_USER"), Regedit4Error);
}

// --- the Win32 calls ---

class RegistryApi : public ::testing::Test {
 protected:
  // A fresh fixture is made for each test, so no test sees another's keys. The stores `user`,
  // `machine` and `classes` stand behind HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and
  // HKEY_CLASSES_ROOT; the tests fill and inspect them directly, past the calls under test.
  sim::SimMachine m;
};

TEST_F(RegistryApi, CreateSetQueryAndClose) {
  HKEY k = 0;
  DWORD disp = 0;
  // One call makes the whole path, including the Software key above the last name.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\lumbra", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &k, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  const BYTE data[] = {'1', '0', '0'};
  EXPECT_EQ(RegSetValueExA(k, "update", 0, REG_SZ, data, 3), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  // A null data pointer asks for the type and the size only. The name differs in case from the one
  // written and must still be found.
  EXPECT_EQ(RegQueryValueExA(k, "UPDATE", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 3u);
  BYTE small[2];
  // `size` goes in as the room in the buffer and comes out as the size of the data, so it is set
  // anew before each read. With room for 2 of the 3 bytes the call gives ERROR_MORE_DATA and
  // reports 3.
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(k, "update", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 3u);
  BYTE buf[8] = {};
  size = sizeof buf;
  EXPECT_EQ(RegQueryValueExA(k, "update", nullptr, &type, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), "100");
  EXPECT_EQ(RegQueryValueExA(k, "missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(RegDeleteValueA(k, "Update"), ERROR_SUCCESS);
  EXPECT_FALSE(m.user.get("Software\\lumbra", "update"));
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  // A closed handle is dead: a second close and any later query report it as invalid and don't
  // reach the key it once named.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExA(k, "update", nullptr, &type, nullptr, &size), ERROR_INVALID_HANDLE);

  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\LUMBRA", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  RegCloseKey(k);
}

TEST_F(RegistryApi, SubkeysOpenRelativeToAnOpenKey) {
  m.user.putString("Software\\lumbra\\Sub", "v", "deep");
  HKEY parent = 0, child = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &parent), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExA(parent, "lumbra\\Sub", 0, KEY_READ, &child), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(child, "v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  // Starts as a nonzero number so that the next check can tell a cleared handle from one left
  // alone.
  HKEY none = 123;
  EXPECT_EQ(RegOpenKeyExA(parent, "nope", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(none, 0u);
  RegCloseKey(child);
  RegCloseKey(parent);
}

TEST_F(RegistryApi, AccessRightsAreEnforced) {
  m.machine.putString("Software\\Microsoft\\Windows\\CurrentVersion", "ProductID", "x");
  HKEY k = 0;
  // The machine view is read-only: it opens with full access, as the
  // machine's branch did on Windows 9x, and refuses every write.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_ALL_ACCESS, &k),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(k, "ProductID", 0, REG_SZ, reinterpret_cast<const BYTE*>("y"), 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(k, "ProductID"), ERROR_ACCESS_DENIED);
  RegCloseKey(k);
  EXPECT_EQ(m.machine.getString("Software\\Microsoft\\Windows\\CurrentVersion", "ProductID"),
            std::optional<std::string>("x"));
  // Even with only read access asked for, making a key changes the store, so a read-only one
  // refuses it.
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_FALSE(m.machine.hasKey("Software\\New"));

  // A handle opened for reading can't write, even on a writable store.
  m.user.addKey("Software\\lumbra");
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\lumbra", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(k, "a", 0, REG_SZ, reinterpret_cast<const BYTE*>("b"), 1), ERROR_ACCESS_DENIED);
  RegCloseKey(k);

  // The classes root is read-only; without a store it can't be opened.
  m.classes.addKey(".html");
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".html", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("b"), 1), ERROR_ACCESS_DENIED);
  RegCloseKey(k);
  // The key is still in `m.classes`; only the platform's pointer to the store is gone. The root
  // itself then leads nowhere, hence an invalid handle and not a missing file.
  CurrentPlatform().classesRegistry = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".html", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
}

// --- TRegistry ---

TEST_F(RegistryApi, TRegistryPathsAreAbsoluteWithALeadingBackslash) {
  m.user.addKey("Software\\lumbra\\Sub");
  TRegistry reg;
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  EXPECT_EQ(reg.Access(), KEY_ALL_ACCESS);
  ASSERT_TRUE(reg.OpenKey("\\Software\\lumbra", false));
  EXPECT_EQ(reg.CurrentPath(), "Software\\lumbra");
  ASSERT_TRUE(reg.OpenKey("Sub", false));  // relative to the open key
  EXPECT_EQ(reg.CurrentPath(), "Software\\lumbra\\Sub");
  EXPECT_FALSE(reg.OpenKey("Sub", false));                // no Sub below Sub
  EXPECT_EQ(reg.CurrentPath(), "Software\\lumbra\\Sub");  // the open key stays
  EXPECT_TRUE(reg.KeyExists("\\Software"));
  EXPECT_FALSE(reg.KeyExists("Software"));  // relative: Sub\Software
  // Both missing names are made in one call, below the key that is open at this moment.
  ASSERT_TRUE(reg.OpenKey("New\\Deeper", true));
  EXPECT_TRUE(m.user.hasKey("Software\\lumbra\\Sub\\New\\Deeper"));
  reg.CloseKey();
  EXPECT_EQ(reg.CurrentKey(), 0u);
  ASSERT_TRUE(reg.OpenKey("Software", false));  // nothing open: under the root
  EXPECT_EQ(reg.CurrentPath(), "Software");
}

TEST_F(RegistryApi, TRegistryReadsAndWritesTypedValues) {
  m.user.addKey("Software\\lumbra");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\lumbra", true));
  reg.WriteString("title", "true");
  // The characters only, no terminator.
  EXPECT_EQ(m.user.get("Software\\lumbra", "title"), RegString("true"));
  EXPECT_EQ(reg.ReadString("title"), "true");
  reg.WriteInteger("count", -2);
  EXPECT_EQ(reg.ReadInteger("count"), -2);
  reg.WriteBool("flag", true);
  EXPECT_TRUE(reg.ReadBool("flag"));
  EXPECT_TRUE(reg.ValueExists("FLAG"));
  EXPECT_TRUE(reg.DeleteValue("flag"));
  EXPECT_FALSE(reg.ValueExists("flag"));
  // Deleting a value that isn't there gives false and raises nothing, unlike reading a missing
  // integer or writing with no key open.
  EXPECT_FALSE(reg.DeleteValue("flag"));

  struct Case {
    RegValue stored;
    std::string text;
  };
  const Case strings[] = {
      {hex(REG_SZ, {'a', 'b', 0, 'c'}), "ab"},         // up to the first zero
      {hex(REG_SZ, {'o', 'k', 0}), "ok"},              // terminated
      {RegString("%HOME%", REG_EXPAND_SZ), "%HOME%"},  // not expanded
      {hex(REG_BINARY, {}), ""},                       // no data reads as empty
      {hex(REG_SZ, {}), ""},
  };
  for (const auto& c : strings) {
    // The value is put into the store behind the open key. That the next read sees it shows that
    // TRegistry keeps no copy of its own.
    m.user.put("Software\\lumbra", "v", c.stored);
    EXPECT_EQ(reg.ReadString("v"), c.text);
  }
  // A missing string reads as empty, the same as a value without data. Only ValueExists tells the
  // two apart.
  EXPECT_EQ(reg.ReadString("missing"), "");
}

TEST_F(RegistryApi, TRegistryRaisesTheClassLibraryErrors) {
  m.user.putDword("Software\\lumbra", "ontop", 1);
  m.user.putString("Software\\lumbra", "text", "12");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\lumbra", true));
  // Runs the call and returns the message of the registry exception it raises. The fallback text
  // equals none of the expected messages, so a call that raises nothing fails its check.
  auto message = [](auto&& fn) {
    try {
      fn();
    } catch (const ERegistryException& e) {
      return e.Message();
    }
    return std::string("no exception");
  };
  EXPECT_EQ(message([&] { reg.ReadString("ontop"); }), "Invalid data type for 'ontop'");
  // The text "12" is not converted to a number: the stored type decides, not what the characters
  // look like.
  EXPECT_EQ(message([&] { reg.ReadInteger("text"); }), "Invalid data type for 'text'");
  EXPECT_EQ(message([&] { reg.ReadInteger("missing"); }), "Failed to get data for 'missing'");
  m.user.failWrites = true;
  EXPECT_EQ(message([&] { reg.WriteString("title", "true"); }), "Failed to set data for 'title'");
  EXPECT_FALSE(m.user.get("Software\\lumbra", "title"));
  // Has to be switched off before the next write, so that the failure there comes from having no
  // open key and not from the store.
  m.user.failWrites = false;
  reg.CloseKey();
  EXPECT_EQ(message([&] { reg.WriteString("title", "true"); }), "Failed to set data for 'title'");
  EXPECT_EQ(reg.ReadString("title"), "");
}

TEST_F(RegistryApi, TRegistryOnTheReadOnlyMachineView) {
  m.machine.putString("Software\\Microsoft\\Windows\\CurrentVersion", "RegisteredOwner", "Ada");
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // Opened with full access, as the information panel asks; writes fail.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion", false));
  EXPECT_EQ(reg.ReadString("RegisteredOwner"), "Ada");
  // A refused write raises an exception, while a key that can't be made two lines on is reported
  // by a false result.
  EXPECT_THROW(reg.WriteString("RegisteredOwner", "Eve"), ERegistryException);
  EXPECT_FALSE(reg.OpenKey("\\Software\\Lumbra", true));  // nothing can be made
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion"));
  // Opening for reading limits that one key. The access asked for by later OpenKey calls stays as
  // it was, until SetAccess changes it.
  EXPECT_EQ(reg.Access(), KEY_ALL_ACCESS);
  EXPECT_EQ(reg.ReadString("RegisteredOwner"), "Ada");
  EXPECT_THROW(reg.WriteString("RegisteredOwner", "Eve"), ERegistryException);
  reg.SetAccess(KEY_READ);
  EXPECT_TRUE(reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion", false));
  reg.SetRootKey(HKEY_CURRENT_USER);  // changing the root closes the key
  EXPECT_EQ(reg.CurrentKey(), 0u);
}

// --- the per-user registry file ---

class RegistryFile : public ::testing::Test {
 protected:
  // Each test gets its own empty directory. `file()` lies two levels below it, and neither level
  // exists until the store or the test makes it.
  TempTree dir{"reg"};
  fs::path file() const { return dir.path() / "cfg" / "lumbra" / "registry.reg"; }
};

TEST_F(RegistryFile, FirstWriteCreatesTheDirectoryAndTheFile) {
  {
    linuxp::FileRegistryStore store(file().string());
    // A file that doesn't exist is an empty registry and no load error; `loadError` is kept for
    // files that are there but can't be understood.
    EXPECT_TRUE(store.loadError().empty());
    EXPECT_TRUE(store.tree().empty());
    bool created = false;
    ASSERT_EQ(store.createKey("Software\\lumbra", true, &created), ERROR_SUCCESS);
    EXPECT_TRUE(created);
    ASSERT_EQ(store.setValue("Software\\lumbra", "title", RegString("true")), ERROR_SUCCESS);
    ASSERT_EQ(store.setValue("Software\\lumbra", "update", RegDword(250)), ERROR_SUCCESS);
  }
  ASSERT_TRUE(fs::exists(file()));
  // The intermediate key gets a section of its own although it holds no values, and 250 is written
  // as eight hex digits, 000000fa.
  EXPECT_EQ(readFile(file()),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\n[HKEY_CURRENT_USER\\Software\\lumbra]\n"
            "\"title\"=\"true\"\n\"update\"=dword:000000fa\n\n");
  EXPECT_EQ(fs::status(file().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  linuxp::FileRegistryStore again(file().string());
  RegValue v;
  ASSERT_EQ(again.queryValue("software\\lumbra", "TITLE", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, RegString("true"));
  // Nothing but the file itself is left in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(RegistryFile, DefaultPathFollowsXdgConfigHome) {
  const char* oldXdg = getenv("XDG_CONFIG_HOME");
  const char* oldHome = getenv("HOME");
  // Copied because setenv may invalidate what getenv returned. The old pointers serve later only
  // as a sign of whether the variable was set, so that one that was unset is removed again and not
  // left empty.
  const std::string keepXdg = oldXdg ? oldXdg : "", keepHome = oldHome ? oldHome : "";
  setenv("HOME", "/home/ada", 1);
  setenv("XDG_CONFIG_HOME", "/xdg/conf", 1);
  EXPECT_EQ(linuxp::FileRegistryStore::DefaultPath(), "/xdg/conf/lumbra/registry.reg");
  setenv("XDG_CONFIG_HOME", "relative/conf", 1);  // not absolute: ignored
  EXPECT_EQ(linuxp::FileRegistryStore::DefaultPath(), "/home/ada/.config/lumbra/registry.reg");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(linuxp::FileRegistryStore::DefaultPath(), "/home/ada/.config/lumbra/registry.reg");
  oldXdg ? setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  oldHome ? setenv("HOME", keepHome.c_str(), 1) : unsetenv("HOME");
}

TEST_F(RegistryFile, ADamagedFileIsKeptAndMovedAsideBeforeTheFirstSave) {
  fs::create_directories(file().parent_path());
  const std::string damaged = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\lumbra]\n\"title\"=\"tr";
  writeFile(file(), damaged);
  // The name .bad is taken already, so the file moved aside must go to .bad.1 and leave this one
  // alone.
  writeFile(file().string() + ".bad", "an older damaged file");

  linuxp::FileRegistryStore store(file().string());
  EXPECT_NE(store.loadError().find("line 4"), std::string::npos) << store.loadError();
  EXPECT_TRUE(store.tree().empty());
  EXPECT_EQ(readFile(file()), damaged);  // loading touches nothing

  ASSERT_EQ(store.createKey("Software\\lumbra", true, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(store.setValue("Software\\lumbra", "title", RegString("false")), ERROR_SUCCESS);
  EXPECT_EQ(store.movedAsideTo(), file().string() + ".bad.1");
  EXPECT_EQ(readFile(file().string() + ".bad.1"), damaged);
  EXPECT_EQ(readFile(file().string() + ".bad"), "an older damaged file");
  linuxp::FileRegistryStore again(file().string());
  EXPECT_TRUE(again.loadError().empty());
  // A single value means that the new file holds only what was set after loading, with nothing
  // salvaged from the damaged one.
  EXPECT_EQ(again.tree().find("Software\\lumbra")->values.size(), 1u);
}

TEST_F(RegistryFile, AFailedSaveKeepsTheOldFileAndTheOldValues) {
  {
    linuxp::FileRegistryStore store(file().string());
    store.createKey("Software\\lumbra", true, nullptr);
    ASSERT_EQ(store.setValue("Software\\lumbra", "title", RegString("true")), ERROR_SUCCESS);
  }
  const std::string before = readFile(file());
  linuxp::FileRegistryStore store(file().string());

  // A file-size limit makes the write itself fail half-way.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  // By default this signal ends the process when a write passes the limit. Ignored, it lets the
  // write return an error that the store can handle.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = old;
  // Only the soft limit is lowered, since it can be raised again without privileges. The new text
  // has a value of 200 characters, so 64 bytes stop it well before its end.
  tight.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &tight);
  const LONG e = store.setValue("Software\\lumbra", "title", RegString(std::string(200, 'x')));
  // Put back before the first check: the limit and the signal handling hold for the whole process,
  // and the test program's own output would meet the limit if it goes to a file.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  EXPECT_NE(e, ERROR_SUCCESS);
  EXPECT_EQ(readFile(file()), before);
  RegValue v;
  // The value in memory must match the file after the failure; otherwise the program would go on
  // with a setting that is gone at the next start.
  ASSERT_EQ(store.queryValue("Software\\lumbra", "title", &v), ERROR_SUCCESS);
  EXPECT_EQ(v, RegString("true"));
  EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);

  if (geteuid() != 0) {  // permissions don't bind root
    // A directory without write permission lets no new file be made in it, while the old one stays
    // readable. The permission is given back right after the save, also so that the tree can be
    // removed.
    fs::permissions(file().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_NE(store.setValue("Software\\lumbra", "title", RegString("false")), ERROR_SUCCESS);
    fs::permissions(file().parent_path(), fs::perms::owner_all);
    EXPECT_EQ(readFile(file()), before);
  }
}

TEST_F(RegistryFile, ASymbolicLinkStaysALink) {
  fs::create_directories(file().parent_path());
  const fs::path real = dir.path() / "dotfiles.reg";
  writeFile(real, "REGEDIT4\n");
  fs::create_symlink(real, file());
  linuxp::FileRegistryStore store(file().string());
  ASSERT_EQ(store.createKey("Software\\lumbra", true, nullptr), ERROR_SUCCESS);
  // Renaming a new file onto this path would put a regular file in place of the link and leave its
  // target with the old text. The save therefore has to reach the file the link points to.
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_NE(readFile(real).find("[HKEY_CURRENT_USER\\Software\\lumbra]"), std::string::npos);
}

// A name with a carriage return would load and then fail every save: such a
// file is damaged, moved aside at the first save, which succeeds.
TEST_F(RegistryFile, ANameThatCannotBeWrittenBackMakesTheFileDamaged) {
  const std::pair<std::string, std::string> cases[] = {
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\lumbra]\n\"ti\rtle\"=\"true\"\n", "line 4: "},
      {"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\lum\rbra]\n\"title\"=\"true\"\n", "line 3: "},
  };
  int n = 0;
  for (const auto& [damaged, where] : cases) {
    // Each case has its own directory. In a shared one the second damaged file would find .bad
    // taken and get another name.
    const fs::path f = dir.path() / std::to_string(++n) / "registry.reg";
    fs::create_directories(f.parent_path());
    writeFile(f, damaged);
    linuxp::FileRegistryStore store(f.string());
    EXPECT_NE(store.loadError().find(where), std::string::npos) << store.loadError();
    EXPECT_TRUE(store.tree().empty());
    ASSERT_EQ(store.createKey("Software\\lumbra", true, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(store.setValue("Software\\lumbra", "title", RegString("false")), ERROR_SUCCESS);
    EXPECT_EQ(readFile(f.string() + ".bad"), damaged);
    linuxp::FileRegistryStore again(f.string());
    EXPECT_TRUE(again.loadError().empty()) << again.loadError();
  }
}

// The new file takes the permissions the user gave the old one.
TEST_F(RegistryFile, ASaveKeepsTheFilesPermissions) {
  fs::create_directories(file().parent_path());
  for (const mode_t mode : {0640, 0644, 0600}) {
    // Refilled each time so that the store starts without the key and creating it really is a
    // change to save.
    writeFile(file(), "REGEDIT4\n");
    // Set with chmod because the mode of a newly created file depends on the umask.
    ASSERT_EQ(chmod(file().c_str(), mode), 0);
    linuxp::FileRegistryStore store(file().string());
    ASSERT_EQ(store.createKey("Software\\lumbra", true, nullptr), ERROR_SUCCESS);
    struct stat st {};
    ASSERT_EQ(stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
  }
}

// A save removes the temporary files of saves that were killed; a fresh one
// (its save may not have locked it yet), one locked by a save in progress,
// and files that only look alike stay.
TEST_F(RegistryFile, ASaveRemovesTheTemporaryFilesOfKilledSaves) {
  const fs::path d = file().parent_path();
  fs::create_directories(d);
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::minutes(10);
  auto make = [&](const std::string& name, bool old) {
    writeFile(d / name, "REGEDIT4\n");
    if (old) fs::last_write_time(d / name, longAgo);
  };
  // These fit the pattern in full: the file's name, six letters or digits, and .tmp. They are old
  // and unlocked as well, so they are the two that must go.
  for (const char* stale : {"registry.reg.Ab3xQz.tmp", "registry.reg.000000.tmp"}) make(stale, true);
  make("registry.reg.Fresh1.tmp", false);
  make("registry.reg.Locked.tmp", true);
  // Each name misses the pattern in some way: another ending, four characters or a hyphen in the
  // middle part, another base name, or .TMP in capitals. They are all made old, so only their
  // names can keep them.
  const std::set<std::string> alike = {"registry.reg.backup",    "registry.reg.backup.tmp.1", "registry.reg.bad",
                                       "registry.reg.Ab3x.tmp",  "registry.reg.Ab-xQz.tmp",   "other.reg.Ab3xQz.tmp",
                                       "registry.reg.Ab3xQz.TMP"};
  for (const auto& name : alike) make(name, true);
  // The directory and the link below have fitting names but aren't regular files. The link points
  // at an old file, so following it would make it look like a stale temporary one.
  fs::create_directory(d / "registry.reg.Dir123.tmp");
  fs::last_write_time(d / "registry.reg.Dir123.tmp", longAgo);
  fs::create_symlink(d / "registry.reg.bad", d / "registry.reg.Link12.tmp");
  // The lock belongs to this open file and not to the process, so it also holds off the store,
  // which runs in the same process but opens the file for itself. It has to last until the save is
  // over.
  const int lock = open((d / "registry.reg.Locked.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);

  linuxp::FileRegistryStore store(file().string());
  EXPECT_EQ(store.createKey("Software\\lumbra", true, nullptr), ERROR_SUCCESS);
  close(lock);

  std::set<std::string> kept = alike;
  kept.insert({"registry.reg", "registry.reg.Fresh1.tmp", "registry.reg.Locked.tmp", "registry.reg.Dir123.tmp",
               "registry.reg.Link12.tmp"});
  EXPECT_EQ(names(d), kept);
}

// A save killed half-way (here by the file-size limit) leaves the old file
// and a temporary one; a later save removes the temporary file.
TEST_F(RegistryFile, TheTemporaryFileOfAKilledSaveGoesAtALaterSave) {
  {
    linuxp::FileRegistryStore store(file().string());
    ASSERT_EQ(store.createKey("Software\\lumbra", true, nullptr), ERROR_SUCCESS);
  }
  const std::string before = readFile(file());
  // The save runs in a child process because it is meant to be killed; the limits and the signal
  // setting end with the child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    linuxp::FileRegistryStore store(file().string());
    struct rlimit none {};
    // The signal's default action also writes a core file, which a zero limit prevents.
    setrlimit(RLIMIT_CORE, &none);
    struct rlimit tight {};
    getrlimit(RLIMIT_FSIZE, &tight);
    tight.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &tight);
    signal(SIGXFSZ, SIG_DFL);
    store.setValue("Software\\lumbra", "title", RegString(std::string(200, 'x')));
    // Reached only if the save wasn't killed, which the parent then sees as a normal exit. _exit
    // skips the destructors and exit handlers inherited from the parent, among them the removal of
    // the directory both share.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(readFile(file()), before);
  // The temporary file's name isn't known beforehand, so it is found as the one entry besides the
  // registry file.
  std::set<std::string> left = names(file().parent_path());
  left.erase("registry.reg");
  ASSERT_EQ(left.size(), 1u);
  // Made ten minutes old, since a save leaves fresh temporary files alone in case another save is
  // still working on them.
  fs::last_write_time(file().parent_path() / *left.begin(),
                      fs::file_time_type::clock::now() - std::chrono::minutes(10));

  linuxp::FileRegistryStore store(file().string());
  ASSERT_EQ(store.setValue("Software\\lumbra", "title", RegString("true")), ERROR_SUCCESS);
  EXPECT_EQ(names(file().parent_path()), std::set<std::string>{"registry.reg"});
}
