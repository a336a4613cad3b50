// The Linux system facts and machine view against fixture trees, and
// TSysInfo32 on top of them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/kernel/registry.h"
#include "platform/core/kernel/sysapi.h"
#include "platform/core/platform.h"
#include "platform/linux/kept_file.h"
#include "platform/linux/machine_view.h"
#include "platform/linux/proc_system_facts.h"
#include "probes/sysinf32.h"
#include "tests/temp_tree.h"

namespace fs = std::filesystem;
using namespace lumbra;
using linuxp::MachineView;
using linuxp::ProcSystemFacts;

namespace {

// `rel` is joined to the fixture root with one slash, so it is given without a leading one.
std::string fixture(const std::string& rel) { return std::string(LUMBRA_FIXTURES) + "/" + rel; }

// Replaces the sources outside the tree with fixed answers: uname knows no release and the login
// name is "ada". Results then depend on the fixture and on `machine`, not on the computer running
// the tests.
ProcSystemFacts::Sources procAt(const std::string& rel, std::string machine = "x86_64") {
  ProcSystemFacts::Sources s;
  s.procRoot = fixture(rel);
  s.machine = std::move(machine);
  s.unameRelease = [] { return std::optional<std::string>(); };
  s.loginName = [] { return std::optional<std::string>("ada"); };
  return s;
}

// Names a machine file that is not there, so the view has to answer from the GECOS text and the
// machine id file. Tests that want a machine file set `machineFile` on the result afterwards.
MachineView::Sources factsOnly(std::optional<std::string> gecos, const std::string& machineId) {
  MachineView::Sources s;
  s.machineFile = fixture("machine/no-such-file.reg");
  s.machineIdFile = fixture(machineId);
  s.gecos = [gecos] { return gecos; };
  return s;
}

// Installs the Linux providers (and no windowing) for the tests.
class FactsBackend : public Backend {
 public:
  // The platform gets plain pointers to the two members. Both are built before this body runs, so
  // they are ready when install() is called.
  FactsBackend(ProcSystemFacts::Sources proc, MachineView::Sources machine)
      : facts(std::move(proc)), view(std::move(machine)) {
    Platform p;
    p.system = &facts;
    p.machineRegistry = &view;
    install(p);
  }
  // The body runs before the members are destroyed, so the platform is uninstalled while `facts`
  // and `view` still exist.
  ~FactsBackend() override { uninstall(); }
  ProcSystemFacts facts;
  MachineView view;
};

// Turns every failure into nullopt, whichever error code it was, and does not look at the value's
// type. The data bytes are taken as stored, so a stored terminator would make the comparisons
// below fail.
std::optional<std::string> query(RegistryStore& s, const std::string& key, const std::string& name) {
  RegValue v;
  if (s.queryValue(key, name, &v) != ERROR_SUCCESS) return std::nullopt;
  return std::string(v.data.begin(), v.data.end());
}

const char* kWinKey = "Software\\Microsoft\\Windows\\CurrentVersion";
const char* kNtKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";

}  // namespace

TEST(LinuxFacts, ReadsAWellFormedProcTree) {
  ProcSystemFacts f(procAt("proc/normal"));
  const MemoryFacts m = f.memoryStatus();
  ASSERT_TRUE(m.physValid);
  // Expected sizes are in bytes, the kilobyte figure times 1024: 16314124 becomes 16705662976.
  // That does not fit 32 bits, hence the ull.
  EXPECT_EQ(m.totalPhys, 16314124ull * 1024);
  EXPECT_EQ(m.availPhys, 9876543ull * 1024);
  EXPECT_EQ(m.totalPageFile, 1000000ull * 1024);
  EXPECT_EQ(m.availPageFile, 999000ull * 1024);
  ASSERT_TRUE(m.virtualValid);
  EXPECT_EQ(m.totalVirtual, ProcSystemFacts::AddressSpaceTotal());
  // What is available is the whole address space less what the process uses, here 204800 kB or
  // 209715200 bytes.
  EXPECT_EQ(m.availVirtual, ProcSystemFacts::AddressSpaceTotal() - 204800ull * 1024);

  const auto v = f.version();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->platformId, VER_PLATFORM_LINUX);
  EXPECT_EQ(v->major, 6u);
  EXPECT_EQ(v->minor, 1u);
  // The build is the third number of the release, 0 here. The "-18-amd64" after it adds nothing to
  // the numbers and survives only in csdVersion, which keeps the whole release text.
  EXPECT_EQ(v->build, 0u);
  EXPECT_EQ(v->csdVersion, "6.1.0-18-amd64");

  EXPECT_EQ(f.loginUserName(), "ada");

  // The first processor's block decides (the second says family 4).
  const ProcessorFacts p = f.processor();
  EXPECT_EQ(p.architecture, PROCESSOR_ARCHITECTURE_INTEL);
  EXPECT_EQ(p.processorType, PROCESSOR_INTEL_PENTIUM);
  EXPECT_EQ(p.level, 6);
  // Two numbers packed into one word, 158 in the high byte and 10 in the low: 158 * 256 + 10 =
  // 40458.
  EXPECT_EQ(p.revision, (158 << 8) | 10);
}

TEST(LinuxFacts, GarbledFilesMakeTheirReadsFail) {
  ProcSystemFacts f(procAt("proc/garbled"));
  const MemoryFacts m = f.memoryStatus();
  EXPECT_FALSE(m.physValid);  // overflowing total, junk in the available figure
  EXPECT_FALSE(m.virtualValid);
  EXPECT_FALSE(f.version());  // a garbled release is not replaced by uname's
  const ProcessorFacts p = f.processor();
  // The architecture comes from the machine name given to the sources, so it stands even when the
  // processor type cannot be read and is 0.
  EXPECT_EQ(p.architecture, PROCESSOR_ARCHITECTURE_INTEL);
  EXPECT_EQ(p.processorType, 0u);
}

TEST(LinuxFacts, MissingFilesMakeTheirReadsFail) {
  auto src = procAt("proc/missing");
  int unameCalls = 0;
  src.unameRelease = [&] {
    ++unameCalls;
    return std::optional<std::string>();
  };
  src.loginName = [] { return std::optional<std::string>(); };
  ProcSystemFacts f(src);
  const MemoryFacts m = f.memoryStatus();
  EXPECT_FALSE(m.physValid);
  EXPECT_FALSE(m.virtualValid);
  EXPECT_FALSE(f.version());
  // One version() call asks uname once. The count also shows that neither construction nor
  // memoryStatus() asks for it.
  EXPECT_EQ(unameCalls, 1);  // an unreadable release file falls back to uname
  EXPECT_FALSE(f.loginUserName());
  EXPECT_EQ(f.processor().processorType, 0u);

  // With the same missing tree, a release from uname is enough: it is parsed like the file's text,
  // so "5.10.197" gives build 197.
  src.unameRelease = [] { return std::optional<std::string>("5.10.197"); };
  ProcSystemFacts withUname(src);
  ASSERT_TRUE(withUname.version());
  EXPECT_EQ(withUname.version()->build, 197u);
}

// Major and minor must both be there and a missing build counts as 0, so "4.19" passes while "6"
// and "6." do not. A suffix such as "-rc1" or a final newline is accepted, but a control character
// is not.
TEST(LinuxFacts, KernelReleases) {
  struct Case {
    std::string release;
    bool ok;
    DWORD major, minor, build;
  };
  // 4294967295 is the largest build a DWORD holds. One more refuses the whole release instead of
  // wrapping to 0 or dropping just the build.
  const Case cases[] = {
      {"6.1.0-18-amd64", true, 6, 1, 0},
      {"5.10.197", true, 5, 10, 197},
      {"6.18.44-fc-v1782", true, 6, 18, 44},
      {"4.19", true, 4, 19, 0},
      {"6.8.0-rc3+\n", true, 6, 8, 0},
      {"6.9-rc1", true, 6, 9, 0},
      {"3.2.4294967295", true, 3, 2, 4294967295u},
      {"3.2.4294967296", false, 0, 0, 0},  // build overflows 32 bits
      {"99999999999.1", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"linux", false, 0, 0, 0},
      {"6", false, 0, 0, 0},
      {"6.", false, 0, 0, 0},
      {"6.x", false, 0, 0, 0},
      {"-6.1", false, 0, 0, 0},
      {"6.1\x01", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto v = linuxp::ParseKernelRelease(c.release);
    ASSERT_EQ(v.has_value(), c.ok) << c.release;
    // A refused release has no numbers to compare, so the zeros in those rows are only fillers.
    if (!v) continue;
    EXPECT_EQ(v->major, c.major) << c.release;
    EXPECT_EQ(v->minor, c.minor) << c.release;
    EXPECT_EQ(v->build, c.build) << c.release;
  }
}

// On Intel machines families 3 and 4 give 386 and 486, and from 5 upwards the type stays 586, so
// family 25 gives 586 too. Family 2 or a number too large to hold gives 0. Other architectures
// give 0 whatever the family says, as the aarch64 row with family 6 shows.
TEST(LinuxFacts, ProcessorFamiliesAndArchitectures) {
  struct Case {
    std::string machine;
    std::optional<std::string> family;  // nullopt: no cpuinfo at all
    WORD arch;
    DWORD type;
  };
  const Case cases[] = {
      {"i386", "3", PROCESSOR_ARCHITECTURE_INTEL, 386},
      {"i486", "4", PROCESSOR_ARCHITECTURE_INTEL, 486},
      {"i586", "5", PROCESSOR_ARCHITECTURE_INTEL, 586},
      {"i686", "6", PROCESSOR_ARCHITECTURE_INTEL, 586},
      {"x86_64", "25", PROCESSOR_ARCHITECTURE_INTEL, 586},
      {"x86_64", "2", PROCESSOR_ARCHITECTURE_INTEL, 0},
      {"x86_64", "99999999999999999999", PROCESSOR_ARCHITECTURE_INTEL, 0},
      {"x86_64", std::nullopt, PROCESSOR_ARCHITECTURE_INTEL, 0},
      {"aarch64", "6", PROCESSOR_ARCHITECTURE_ARM64, 0},
      {"armv7l", std::nullopt, PROCESSOR_ARCHITECTURE_ARM, 0},
      {"ppc64le", std::nullopt, PROCESSOR_ARCHITECTURE_PPC, 0},
      {"riscv64", std::nullopt, PROCESSOR_ARCHITECTURE_UNKNOWN, 0},
  };
  for (const auto& c : cases) {
    // Each case has its own tree, so a nullopt family really means no cpuinfo file and not one
    // left by the row before.
    TempTree proc{"proc"};
    if (c.family) proc.write("cpuinfo", "processor\t: 0\ncpu family\t: " + *c.family + "\nmodel\t\t: 1\n\n");
    ProcSystemFacts::Sources s;
    s.procRoot = proc.path().string();
    s.machine = c.machine;
    ProcSystemFacts f(s);
    const ProcessorFacts p = f.processor();
    EXPECT_EQ(p.architecture, c.arch) << c.machine << " " << c.family.value_or("-");
    EXPECT_EQ(p.processorType, c.type) << c.machine << " " << c.family.value_or("-");
  }
}

// A kept file gives the file's text as it is at each read: written again
// in place, grown past the first buffer, appearing late, or too large.
TEST(LinuxFacts, KeptFilesAreReadAfreshEachTime) {
  TempTree dir{"proc"};
  // The limit is 4000 bytes. The same object is used throughout, so each step also checks that
  // nothing of the earlier reads lingers.
  linuxp::KeptFile f((dir.path() / "table").string(), 4000);
  EXPECT_FALSE(f.read());  // not there yet
  dir.write("table", "1 2 3\n");
  ASSERT_TRUE(f.read());
  EXPECT_EQ(*f.read(), "1 2 3\n");
  // Shorter than the text before it: a buffer not cut to the new length would still show the old
  // tail.
  dir.write("table", "9\n");
  EXPECT_EQ(*f.read(), "9\n");
  const std::string big(1500, 'x');
  dir.write("table", big);
  EXPECT_EQ(*f.read(), big);
  // One byte over the limit makes the read fail as a whole; the text is not cut to 4000 bytes.
  dir.write("table", std::string(4001, 'y'));
  EXPECT_FALSE(f.read());
  // An empty file is a successful read of no text, unlike a missing one, and the refusal just
  // before does not stick.
  dir.write("table", "");
  EXPECT_EQ(*f.read(), "");
  // The real kernel files give their text in one piece each time.
  linuxp::KeptFile meminfo("/proc/meminfo");
  for (int i = 0; i < 3; ++i) {
    auto text = meminfo.read();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->substr(0, 9), "MemTotal:");
    // A last character of newline shows that the final line was not cut off.
    EXPECT_EQ(text->back(), '\n');
  }
}

TEST(LinuxFacts, TheRealMachineAnswers) {
  // Default sources: the running system's own files and login, so only relations between values
  // can be checked, not fixed figures.
  ProcSystemFacts f;
  const MemoryFacts m = f.memoryStatus();
  EXPECT_TRUE(m.physValid);
  EXPECT_GT(m.totalPhys, m.availPhys);
  EXPECT_TRUE(m.virtualValid);
  ASSERT_TRUE(f.version());
  EXPECT_EQ(f.version()->platformId, VER_PLATFORM_LINUX);
  // The expected login name is the passwd entry of the effective user id.
  const auto pw = linuxp::LookupPasswd(geteuid());
  ASSERT_TRUE(pw);
  EXPECT_EQ(f.loginUserName(), pw->name);
}

TEST(LinuxMachineView, UsesTheMachineFileWhenThereIsOne) {
  // The owner and machine id given here differ from the machine file's content, so a value taken
  // from the wrong source would show.
  MachineView::Sources s = factsOnly("Someone Else", "machine/machine-id");
  s.machineFile = fixture("machine/machine.reg");
  MachineView view(s);
  EXPECT_TRUE(view.fromMachineFile());
  EXPECT_EQ(query(view, kWinKey, "RegisteredOwner"), "Ada Lovelace");
  EXPECT_EQ(query(view, kWinKey, "RegisteredOrganization"), "Analytical Engines Ltd");
  EXPECT_EQ(query(view, kNtKey, "RegisteredOwner"), "Charles Babbage");
  EXPECT_FALSE(query(view, kNtKey, "ProductID"));  // the file is the whole view
  // Opening the key succeeds with `true` as well, yet the write that follows is denied and the old
  // owner is still read.
  EXPECT_EQ(view.openKey(kWinKey, true), ERROR_SUCCESS);
  EXPECT_EQ(view.setValue(kWinKey, "RegisteredOwner", RegString("Eve")), ERROR_ACCESS_DENIED);
  EXPECT_EQ(query(view, kWinKey, "RegisteredOwner"), "Ada Lovelace");
}

TEST(LinuxMachineView, FallsBackToTheSystemsFacts) {
  // Only the GECOS text before the first comma is the owner: "Ada Lovelace,Room 12,555-1234,"
  // gives "Ada Lovelace". The product id is the machine id, and both Windows keys answer alike.
  MachineView view(factsOnly("Ada Lovelace,Room 12,555-1234,", "machine/machine-id"));
  EXPECT_FALSE(view.fromMachineFile());
  for (const char* key : {kWinKey, kNtKey}) {
    EXPECT_EQ(query(view, key, "RegisteredOwner"), "Ada Lovelace") << key;
    EXPECT_EQ(query(view, key, "ProductID"), "3d1219c7c4c5404aaa1f6d2a48adfda4") << key;
    EXPECT_FALSE(query(view, key, "RegisteredOrganization")) << key;
  }
  EXPECT_EQ(view.createKey("Software\\lumbra", true, nullptr), ERROR_ACCESS_DENIED);

  struct Case {
    std::optional<std::string> gecos;
    std::string machineId;
  };
  // No full name, an empty one, a blank machine id, a missing one: absent.
  for (const Case& c : {Case{std::nullopt, "machine/machine-id.blank"}, Case{",,,", "machine/no-such-id"},
                        Case{"", "machine/machine-id.blank"}}) {
    MachineView v(factsOnly(c.gecos, c.machineId));
    // An empty first field, as in ",,,", makes the value absent; it is not reported as an empty
    // string.
    EXPECT_FALSE(query(v, kWinKey, "RegisteredOwner"));
    EXPECT_FALSE(query(v, kWinKey, "ProductID"));
    EXPECT_EQ(v.openKey(kWinKey, false), ERROR_SUCCESS);  // the key is there regardless
  }
}

TEST(LinuxMachineView, ABadMachineFileFallsBackToTheFacts) {
  MachineView::Sources s = factsOnly("Grace Hopper", "machine/machine-id");
  s.machineFile = fixture("machine/bad-machine.reg");
  MachineView view(s);
  EXPECT_FALSE(view.fromMachineFile());
  // The error names the line that failed. Nothing is kept from the bad file, so the owner is the
  // one from the facts.
  EXPECT_NE(view.loadError().find("line 4"), std::string::npos) << view.loadError();
  EXPECT_EQ(query(view, kWinKey, "RegisteredOwner"), "Grace Hopper");
}

TEST(LinuxSysInfo32, ReadsLinuxThroughTheWin32Shapes) {
  FactsBackend b(procAt("proc/normal"), factsOnly("Ada Lovelace,,,", "machine/machine-id"));
  // Created after the backend is installed: the component already holds the system's values here,
  // without a call to Refresh().
  TSysInfo32 info(nullptr);
  EXPECT_EQ(info.OSPlatform(), "Linux");
  EXPECT_EQ(info.OSVersion(), "6.1");
  EXPECT_EQ(info.OSBuild(), "0");
  EXPECT_EQ(info.LoginUserName(), "ada");
  EXPECT_EQ(info.ProcessorType(), "Intel");
  EXPECT_EQ(info.ProcessorLevel(), "Pentium");
  EXPECT_EQ(info.MemoryTotalPhys(), 16314124ull * 1024);
  EXPECT_EQ(info.MemoryAvailPhys(), 9876543ull * 1024);
  EXPECT_EQ(info.RegisteredOwner(), "Ada Lovelace");
  // A value the registry view lacks reads as empty text at this level.
  EXPECT_EQ(info.RegisteredOrganization(), "");
  EXPECT_EQ(info.ProductID(), "3d1219c7c4c5404aaa1f6d2a48adfda4");

  OSVERSIONINFOA vi;
  vi.dwOSVersionInfoSize = 100;  // anything but 148 is refused
  EXPECT_FALSE(GetVersionExA(&vi));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // 148 is five DWORDs of 4 bytes plus the 128 characters of szCSDVersion.
  vi.dwOSVersionInfoSize = 148;
  ASSERT_TRUE(GetVersionExA(&vi));
  EXPECT_STREQ(vi.szCSDVersion, "6.1.0-18-amd64");
}

TEST(LinuxSysInfo32, GarbledFilesLeaveTheOldValues) {
  // Read a good tree first, then point the same component at a garbled one.
  std::optional<FactsBackend> b;
  // `b` is declared before `info`, so at the end of the test the component goes first, while a
  // backend is still installed.
  b.emplace(procAt("proc/normal"), factsOnly("Ada", "machine/machine-id"));
  TSysInfo32 info(nullptr);
  // The first backend is uninstalled before the second installs itself; `info` is not used in
  // between.
  b.reset();
  b.emplace(procAt("proc/garbled"), factsOnly("Ada", "machine/machine-id"));
  // Every read of the garbled tree fails, and a failed read must leave the earlier value alone and
  // not set it to zero or empty.
  info.Refresh();
  EXPECT_EQ(info.OSVersion(), "6.1");
  EXPECT_EQ(info.MemoryTotalPhys(), 16314124ull * 1024);
  EXPECT_EQ(info.MemoryAvailVirtual(), ProcSystemFacts::AddressSpaceTotal() - 204800ull * 1024);
  EXPECT_EQ(info.ProcessorLevel(), "Pentium");
}

TEST(LinuxSysInfo32, UserNameBuffer) {
  auto src = procAt("proc/normal");
  src.loginName = [] { return std::optional<std::string>(std::string(40, 'x')); };
  FactsBackend b(src, factsOnly("Ada", "machine/machine-id"));
  char buf[64];
  // The name has 40 characters and needs 41 with its terminator, so 40 is the largest size that
  // must be refused. The call then reports the 41 it needs, though `buf` itself is larger.
  DWORD size = 40;
  EXPECT_FALSE(GetUserNameA(buf, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 41u);
  size = 41;
  ASSERT_TRUE(GetUserNameA(buf, &size));
  // On success too, the size counts the terminator.
  EXPECT_EQ(size, 41u);
  EXPECT_EQ(std::string(buf), std::string(40, 'x'));
}
