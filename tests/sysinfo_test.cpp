// TSysInfo32 on the simulated machine.
#include <gtest/gtest.h>

#include "platform/core/kernel/registry.h"
#include "platform/core/kernel/sysapi.h"
#include "platform/core/vcl/exceptions.h"
#include "platform/sim/sim_machine.h"
#include "probes/sysinf32.h"

using namespace lumbra;

namespace {

// Which of the two keys supplies the registration depends on the platform name the object holds:
// "Windows NT" leads to kNtKey, while the Windows 95, Win32s, Linux and unnamed cases below are
// all answered from kWinKey.
const char* kWinKey = "Software\\Microsoft\\Windows\\CurrentVersion";
const char* kNtKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";

// Googletest builds a new fixture for each test, so changes to the facts or the registry, even
// clearing the whole tree, don't reach the next test.
class SysInfo32 : public ::testing::Test {
 protected:
  // Both keys hold the same three value names with different texts, so an expected text alone
  // shows which key was read. Giving the two keys equal texts would make the platform tests pass
  // whichever key was chosen.
  SysInfo32() {
    m.machine.putString(kWinKey, "RegisteredOwner", "Ada Lovelace");
    m.machine.putString(kWinKey, "RegisteredOrganization", "Analytical Engines");
    m.machine.putString(kWinKey, "ProductID", "12345-OEM-0012345-67890");
    m.machine.putString(kNtKey, "RegisteredOwner", "NT Owner");
    m.machine.putString(kNtKey, "RegisteredOrganization", "NT Org");
    m.machine.putString(kNtKey, "ProductID", "NT-PID");
  }

  // As a fixture member the machine exists before a test body creates its TSysInfo32 and outlives
  // it, since the body's locals are destroyed first.
  sim::SimMachine m;
};

}  // namespace

// The facts are set before the object is made because construction itself does the first read. A
// value changed afterwards shows only after Refresh().
TEST_F(SysInfo32, CreationReadsEverything) {
  m.facts.memory.totalPhys = 66'596'864;
  m.facts.memory.availPhys = 229'376;
  m.facts.memory.totalVirtual = 0x7FFE0000;
  m.facts.memory.availVirtual = 0x7F000000;
  m.facts.userName = "ada";
  TSysInfo32 info(nullptr);
  EXPECT_EQ(info.LoginUserName(), "ada");
  EXPECT_EQ(info.MemoryTotalPhys(), 66'596'864u);
  EXPECT_EQ(info.MemoryAvailPhys(), 229'376u);
  EXPECT_EQ(info.MemoryTotalVirtual(), 0x7FFE0000u);
  EXPECT_EQ(info.MemoryAvailVirtual(), 0x7F000000u);
  // Windows 98 reports the Windows 95 platform; the build is the low word.
  EXPECT_EQ(info.OSPlatform(), "Windows 95");
  // The minor number is written as a plain decimal, so major 4 and minor 10 give "4.10", while
  // minor 0 gives "4.0" in the platform table below.
  EXPECT_EQ(info.OSVersion(), "4.10");
  EXPECT_EQ(info.OSBuild(), "1998");
  EXPECT_EQ(info.ProcessorType(), "Intel");
  EXPECT_EQ(info.ProcessorLevel(), "Pentium");
  EXPECT_EQ(info.RegisteredOwner(), "Ada Lovelace");
  EXPECT_EQ(info.RegisteredOrganization(), "Analytical Engines");
  EXPECT_EQ(info.ProductID(), "12345-OEM-0012345-67890");
  // One memory read serves all four memory figures, and the getters called above added none: they
  // return stored values. Refresh() then adds exactly one more.
  EXPECT_EQ(m.facts.memoryReads, 1);
  info.Refresh();
  EXPECT_EQ(m.facts.memoryReads, 2);
}

// Each figure needs more than 32 bits. 64ull << 30 is 2^36, whose low 32 bits are all zero, so a
// figure narrowed on its way through the object would come back as 0. The ull suffix matters too:
// the same shift done in int would overflow.
TEST_F(SysInfo32, MemoryFiguresAre64Bit) {
  m.facts.memory.totalPhys = 64ull << 30;
  m.facts.memory.availPhys = 40ull << 30;
  m.facts.memory.totalVirtual = (1ull << 47) - 4096;
  m.facts.memory.availVirtual = 1ull << 46;
  TSysInfo32 info(nullptr);
  EXPECT_EQ(info.MemoryTotalPhys(), 64ull << 30);
  EXPECT_EQ(info.MemoryAvailPhys(), 40ull << 30);
  EXPECT_EQ(info.MemoryTotalVirtual(), (1ull << 47) - 4096);
  EXPECT_EQ(info.MemoryAvailVirtual(), 1ull << 46);
}

// The properties can be written, but a write has no effect, whether made directly or while a
// stored form is being loaded. The same writeAll serves both routes, so they cover the same
// setters.
TEST_F(SysInfo32, WritesAndStoredValuesAreIgnored) {
  TSysInfo32 info(nullptr);
  auto writeAll = [](TSysInfo32& c) {
    c.SetLoginUserName("stored");
    c.SetMemoryAvailPhys(1);
    c.SetMemoryAvailVirtual(2);
    c.SetMemoryTotalPhys(3);
    c.SetMemoryTotalVirtual(4);
    c.SetOSBuild("stored");
    c.SetOSPlatform("stored");
    c.SetOSVersion("stored");
    c.SetProcessorType("stored");
    c.SetProcessorLevel("stored");
    c.SetProductID("stored");
    c.SetRegisteredOrganization("stored");
    c.SetRegisteredOwner("stored");
  };
  // Turns all 13 properties into one list of texts, so a single comparison covers them. A property
  // added to writeAll must be added here as well, or its write goes unchecked.
  auto snapshot = [](const TSysInfo32& c) {
    return std::vector<std::string>{c.LoginUserName(),
                                    std::to_string(c.MemoryAvailPhys()),
                                    std::to_string(c.MemoryAvailVirtual()),
                                    std::to_string(c.MemoryTotalPhys()),
                                    std::to_string(c.MemoryTotalVirtual()),
                                    c.OSBuild(),
                                    c.OSPlatform(),
                                    c.OSVersion(),
                                    c.ProcessorType(),
                                    c.ProcessorLevel(),
                                    c.ProductID(),
                                    c.RegisteredOrganization(),
                                    c.RegisteredOwner()};
  };
  const auto live = snapshot(info);
  writeAll(info);
  EXPECT_EQ(snapshot(info), live);

  // This second object can be compared with the first one's snapshot because the machine's facts
  // haven't changed between the two constructions.
  TSysInfo32 loaded(nullptr);
  LoadStored(loaded, writeAll);
  EXPECT_EQ(snapshot(loaded), live);
}

// A source that can't be read leaves the earlier values in place. The expected figures further
// down are therefore the ones the simulated machine starts with, such as 64u << 20, which is
// 67,108,864 bytes.
TEST_F(SysInfo32, AFailedReadKeepsWhatWasRead) {
  TSysInfo32 info(nullptr);
  // Everything changes on the machine, but every read fails.
  m.facts.memory.totalPhys = 1;
  m.facts.memory.totalVirtual = 1;
  m.facts.versionInfo = VersionFacts{VER_PLATFORM_WIN32_NT, 5, 0, 2195, ""};
  m.facts.userName = "someone else";
  m.facts.processorInfo.processorType = PROCESSOR_INTEL_386;
  m.facts.failMemory = m.facts.failVersion = m.facts.failUserName = m.facts.failProcessor = true;
  // Clearing the tree removes the key itself, which keeps the old registration. Removing a single
  // value from a key that still opens empties the property instead, as
  // AMissingValueEmptiesItsProperty shows.
  m.machine.tree().clear();  // the key can't be opened
  info.Refresh();
  EXPECT_EQ(info.MemoryTotalPhys(), 64u << 20);
  EXPECT_EQ(info.MemoryTotalVirtual(), 0x7FFE0000u);
  EXPECT_EQ(info.OSPlatform(), "Windows 95");
  EXPECT_EQ(info.OSVersion(), "4.10");
  EXPECT_EQ(info.OSBuild(), "1998");
  EXPECT_EQ(info.LoginUserName(), "user");
  EXPECT_EQ(info.ProcessorType(), "Intel");
  EXPECT_EQ(info.ProcessorLevel(), "Pentium");
  EXPECT_EQ(info.RegisteredOwner(), "Ada Lovelace");
  EXPECT_EQ(info.ProductID(), "12345-OEM-0012345-67890");
}

TEST_F(SysInfo32, TextsAreCutTo50Characters) {
  const std::string sixty(60, 'o');
  m.machine.putString(kWinKey, "RegisteredOwner", sixty);
  TSysInfo32 info(nullptr);
  EXPECT_EQ(info.RegisteredOwner(), sixty.substr(0, 50));
}

// Texts are UTF-8; the 50-byte cut never splits a character.
TEST_F(SysInfo32, NonAsciiTextsAreKeptWholeAndCutOnACharacter) {
  // The literal is split because a hex escape takes in every hex digit that follows: "\xAD"
  // directly before "a" would be read as one longer escape. The whole name is 21 bytes, well under
  // the limit, so it must come back unchanged.
  const std::string jose =
      "Jos\xC3\xA9 Mar\xC3\xAD"
      "a \xC3\x91\xC3\xBA\xC3\xB1"
      "ez";
  const std::string societe = "Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale";
  m.machine.putString(kWinKey, "RegisteredOwner", jose);
  // 49 letters and a two-byte character make 51 bytes before the rest of the text. A cut at 50
  // would keep only the first half of that character, so the result falls back to 49 bytes.
  m.machine.putString(kWinKey, "RegisteredOrganization", std::string(49, 'o') + "\xC3\xA9t\xC3\xA9");
  TSysInfo32 info(nullptr);
  EXPECT_EQ(info.RegisteredOwner(), jose);
  EXPECT_EQ(info.RegisteredOrganization(), std::string(49, 'o'));  // the é at bytes 49-50 is left out whole
  // With 48 letters the two-byte character ends exactly at byte 50, so it is kept and only the
  // final "t" is dropped.
  m.machine.putString(kWinKey, "RegisteredOrganization", std::string(48, 'o') + "\xC3\xA9t");
  info.Refresh();
  EXPECT_EQ(info.RegisteredOrganization(), std::string(48, 'o') + "\xC3\xA9");
  m.machine.putString(kWinKey, "RegisteredOrganization", societe);
  info.Refresh();
  EXPECT_EQ(info.RegisteredOrganization(), societe);
}

// The limit counts bytes, and the result is the longest prefix within it that doesn't end inside a
// character. For "a" and a three-byte character with a limit of 3, two bytes of the character
// would fit, so the cut goes back to 1 and leaves "a".
TEST(CutText, EndsOnAWholeCharacter) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string kept;
  } cases[] = {
      {"abc", 5, "abc"},
      {"abc", 3, "abc"},
      {"abc", 2, "ab"},
      {"a\xC3\xA9", 2, "a"},  // é is two bytes
      {"a\xC3\xA9", 3, "a\xC3\xA9"},
      {"a\xE2\x82\xAC", 3, "a"},  // € is three
      {"a\xF0\x9F\x98\x80"
       "b",
       4, "a"},  // an emoji is four
      {"a\xF0\x9F\x98\x80"
       "b",
       5, "a\xF0\x9F\x98\x80"},
      {"\xC3\xA9", 0, ""},
      {"ab\xE9"
       "cd",
       3, "ab\xE9"},  // a stray Latin-1 byte counts as one
  };
  for (const Case& c : cases) EXPECT_EQ(CutText(c.text, c.max), c.kept) << c.text << " / " << c.max;
}

// The meter's search for its program: the lowered path holding the name,
// told without lowering a copy, so only ASCII letters fold, and a name
// with capitals is never found.
TEST(AsciiLoweredHolds, AgreesWithTheLoweredCopy) {
  // The texts include near misses ("ppp" and "ppd"), an empty text, and a non-ASCII capital whose
  // bytes must stay as they are while the letters after it fold.
  const char* texts[] = {"/usr/sbin/pppd",          "/USR/SBIN/PPPD", "/usr/sbin/PpPd-2.4", "/usr/bin/ppp", "", "ppd",
                         "C:\\WINDOWS\\RNAAPP.EXE", "\xC3\x89PPPD"};
  const char* parts[] = {"pppd", "PPPD", "rnaapp.exe", "", "\xE9pppd"};
  // Lowering a copy and searching it is the reference answer for all 40 pairs. An empty part
  // counts as found even in the empty text, since find then returns 0.
  for (const char* text : texts)
    for (const char* part : parts)
      EXPECT_EQ(AsciiLoweredHolds(text, part), AsciiLowered(text).find(part) != std::string::npos)
          << text << " / " << part;
}

// The longest name taken is 39 characters. A longer one isn't cut as the registration texts are;
// it counts as a failed read and leaves the property alone, so the 45-character name at the end
// still leaves the 39-character one showing.
TEST_F(SysInfo32, UserNameMustFitForty) {
  m.facts.userName = std::string(40, 'u');
  TSysInfo32 info(nullptr);
  EXPECT_EQ(info.LoginUserName(), "");  // left as it was: empty
  m.facts.userName = std::string(39, 'v');
  info.Refresh();
  EXPECT_EQ(info.LoginUserName(), std::string(39, 'v'));
  m.facts.userName = std::string(45, 'w');
  info.Refresh();
  EXPECT_EQ(info.LoginUserName(), std::string(39, 'v'));
}

TEST_F(SysInfo32, PlatformsAndTheRegistrationKey) {
  struct Case {
    DWORD platformId;
    DWORD major, minor, build;
    std::string platform, version, buildText, owner;
  };
  // The build text is the low 16 bits on every platform listed: 0x04000395 leaves 0x0395, which is
  // 917, and 70000 leaves 70000 - 65536 = 4464.
  const Case cases[] = {
      {VER_PLATFORM_WIN32s, 3, 11, 0x0000ABCD, "Windows 3.x with Win32s", "3.11", "43981", "Ada Lovelace"},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0x04000395, "Windows 95", "4.0", "917", "Ada Lovelace"},
      {VER_PLATFORM_WIN32_NT, 4, 0, 1381, "Windows NT", "4.0", "1381", "NT Owner"},
      {VER_PLATFORM_LINUX, 6, 1, 0, "Linux", "6.1", "0", "Ada Lovelace"},
      {VER_PLATFORM_LINUX, 5, 10, 70000, "Linux", "5.10", "4464", "Ada Lovelace"},
      // Unknown platform: the name stays empty, the version still changes,
      // and the registration comes from the Windows key.
      {3, 10, 0, 19045, "", "10.0", "19045", "Ada Lovelace"},
  };
  for (const auto& c : cases) {
    m.facts.versionInfo = VersionFacts{c.platformId, c.major, c.minor, c.build, ""};
    // A new object for each case starts with an empty platform name. Reusing one would let the
    // unknown platform inherit the name from the case before it.
    TSysInfo32 info(nullptr);
    EXPECT_EQ(info.OSPlatform(), c.platform) << c.platformId;
    EXPECT_EQ(info.OSVersion(), c.version) << c.platformId;
    EXPECT_EQ(info.OSBuild(), c.buildText) << c.platformId;
    EXPECT_EQ(info.RegisteredOwner(), c.owner) << c.platformId;
  }
  // An unknown id after a known one keeps the known name, and so its key.
  m.facts.versionInfo = VersionFacts{VER_PLATFORM_WIN32_NT, 4, 0, 1381, ""};
  TSysInfo32 info(nullptr);
  m.facts.versionInfo.platformId = 7;
  info.Refresh();
  EXPECT_EQ(info.OSPlatform(), "Windows NT");
  EXPECT_EQ(info.ProductID(), "NT-PID");
}

// The architecture is decided before the type: 586 means a Pentium only under
// PROCESSOR_ARCHITECTURE_INTEL and gives nothing under the unknown one. For MIPS, Alpha and PPC
// the level is simply the type number as text.
TEST_F(SysInfo32, ProcessorTable) {
  struct Case {
    WORD arch;
    DWORD type;
    std::string processorType, level;
  };
  const Case cases[] = {
      {PROCESSOR_ARCHITECTURE_INTEL, 386, "Intel/Cyrix/AMD", "80386"},
      {PROCESSOR_ARCHITECTURE_INTEL, 486, "Intel/Cyrix/AMD", "80486"},
      {PROCESSOR_ARCHITECTURE_INTEL, 586, "Intel", "Pentium"},
      {PROCESSOR_ARCHITECTURE_INTEL, 686, "", ""},
      {PROCESSOR_ARCHITECTURE_INTEL, 0, "", ""},
      {PROCESSOR_ARCHITECTURE_MIPS, 4000, "MIPS", "4000"},
      {PROCESSOR_ARCHITECTURE_ALPHA, 21064, "Alpha", "21064"},
      {PROCESSOR_ARCHITECTURE_PPC, 601, "PPC", "601"},
      {PROCESSOR_ARCHITECTURE_ARM64, 0, "", ""},
      {PROCESSOR_ARCHITECTURE_UNKNOWN, 586, "", ""},
  };
  for (const auto& c : cases) {
    m.facts.processorInfo.architecture = c.arch;
    m.facts.processorInfo.processorType = c.type;
    TSysInfo32 info(nullptr);
    EXPECT_EQ(info.ProcessorType(), c.processorType) << c.arch << "/" << c.type;
    EXPECT_EQ(info.ProcessorLevel(), c.level) << c.arch << "/" << c.type;
  }
  // An unknown Intel type after a known one leaves the known one.
  m.facts.processorInfo = ProcessorFacts{};
  // The facts were reset just above because the last table case left the architecture unknown, and
  // under that neither this type nor the next would reach the Intel rows.
  m.facts.processorInfo.processorType = PROCESSOR_INTEL_486;
  TSysInfo32 info(nullptr);
  m.facts.processorInfo.processorType = 686;
  info.Refresh();
  EXPECT_EQ(info.ProcessorLevel(), "80486");
}

// The key still opens here, so each value is judged by itself: the two removed ones become empty
// and the owner beside them stays.
TEST_F(SysInfo32, AMissingValueEmptiesItsProperty) {
  TSysInfo32 info(nullptr);
  ASSERT_EQ(info.ProductID(), "12345-OEM-0012345-67890");
  m.machine.remove(kWinKey, "ProductID");
  m.machine.remove(kWinKey, "RegisteredOrganization");
  info.Refresh();
  EXPECT_EQ(info.ProductID(), "");
  EXPECT_EQ(info.RegisteredOrganization(), "");
  EXPECT_EQ(info.RegisteredOwner(), "Ada Lovelace");
}

// Refresh() has no rollback. What it stored before the bad value stays new, the bad value's
// property keeps its old text, and the steps after it don't run. The order this pins down is
// organization, then owner, then product ID.
TEST_F(SysInfo32, ANonStringValueRaisesAndKeepsEarlierSteps) {
  TSysInfo32 info(nullptr);
  // Counted before the failing refresh, so the last check compares against this state rather than
  // assuming that no key was open.
  const std::size_t openKeys = OpenRegistryKeyCount();
  m.facts.memory.totalPhys = 128u << 20;
  m.facts.userName = "grace";
  m.facts.processorInfo.processorType = PROCESSOR_INTEL_486;
  m.machine.putString(kWinKey, "RegisteredOrganization", "New Org");
  m.machine.putDword(kWinKey, "RegisteredOwner", 42);
  m.machine.putString(kWinKey, "ProductID", "NEW-PID");
  try {
    info.Refresh();
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Invalid data type for 'RegisteredOwner'");
  }
  EXPECT_EQ(info.MemoryTotalPhys(), 128u << 20);
  EXPECT_EQ(info.LoginUserName(), "grace");
  EXPECT_EQ(info.ProcessorLevel(), "80486");
  EXPECT_EQ(info.RegisteredOrganization(), "New Org");     // read before it
  EXPECT_EQ(info.RegisteredOwner(), "Ada Lovelace");       // kept
  EXPECT_EQ(info.ProductID(), "12345-OEM-0012345-67890");  // not reached
  // The registry object was released: no key stays open.
  EXPECT_EQ(OpenRegistryKeyCount(), openKeys);
}

// Registration texts are reused between refreshes while both the registry and the chosen key are
// unchanged. keyOpens makes that visible, as the property values would be the same with or without
// a new read.
TEST_F(SysInfo32, TheRegistrationIsReadAgainOnlyWhenTheMachineRegistryChanges) {
  TSysInfo32 info(nullptr);
  const int opensAfterCreation = m.machine.keyOpens;
  for (int tick = 0; tick < 3; ++tick) info.Refresh();
  EXPECT_EQ(m.machine.keyOpens, opensAfterCreation);

  // A change of the value shows on the next refresh.
  m.machine.putString(kWinKey, "RegisteredOwner", "Grace Hopper");
  info.Refresh();
  EXPECT_EQ(info.RegisteredOwner(), "Grace Hopper");
  EXPECT_EQ(m.machine.keyOpens, opensAfterCreation + 1);

  // So does a change of platform, which chooses another key in the same
  // unchanged store.
  m.facts.versionInfo = VersionFacts{VER_PLATFORM_WIN32_NT, 5, 0, 2195, ""};
  info.Refresh();
  EXPECT_EQ(info.RegisteredOwner(), "NT Owner");
  info.Refresh();
  // The total of 2 is one open for the changed owner and one for the move to kNtKey. The repeated
  // refresh just above adds none, so the new key's texts are reused too.
  EXPECT_EQ(m.machine.keyOpens, opensAfterCreation + 2);
}

// A refresh that raised must not count as having read the registry. If it did, the second pass
// would find the store unchanged, skip the read and not throw, leaving the old owner showing with
// no error.
TEST_F(SysInfo32, ANonStringValueRaisesOnEveryRefreshUntilMended) {
  TSysInfo32 info(nullptr);
  m.machine.putDword(kWinKey, "RegisteredOwner", 42);
  for (int tick = 0; tick < 2; ++tick) EXPECT_THROW(info.Refresh(), ERegistryException);
  m.machine.putString(kWinKey, "RegisteredOwner", "Grace Hopper");
  info.Refresh();
  EXPECT_EQ(info.RegisteredOwner(), "Grace Hopper");
}
