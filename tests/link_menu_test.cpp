// The "&Link" menu and the "link" setting on the simulated machine: which
// links are offered, which is checked, that a choice is written at once and
// followed by the traffic meter, and that without a choice nothing changes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/core/kernel/dialup_link.h"
#include "platform/sim/sim_machine.h"
#include "tests/shipped_files.h"

namespace lumbra {
namespace {

constexpr const char* kKey = "Software\\lumbra";

// A menu entry as shown: its caption, checked or not.
struct Shown {
  std::string caption;
  bool checked;
  bool operator==(const Shown&) const = default;
};

class LinkMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ShipIconFiles(m.process.files);
    Application()->SetTitle("Lumbra");
    m.dialup.AddInterface("eth0", 0, 1000, 500);
    m.dialup.AddInterface("wlan&1", 0, 40, 30);
  }
  void TearDown() override { Form1 = nullptr; }

  void Create() {
    Application()->Initialize();
    Application()->CreateForm(Form1);
    Application()->ProcessMessages();
    // The meter's second is what matters here.
    Form1->Timer1->SetEnabled(false);
    Form1->im->SetActive(true);
  }
  std::optional<std::string> Stored() { return m.user.getString(kKey, "link"); }
  std::vector<std::string> Reports() {
    std::vector<std::string> texts;
    for (const auto& box : m.display.messageBoxes) texts.push_back(box.text);
    return texts;
  }

  // Opens the menu; returns the "&Link" submenu as shown and chooses the
  // entry `choose` (none when empty).
  std::vector<Shown> Open(const std::string& choose = "") {
    std::vector<Shown> shown;
    m.display.onPopupMenu = [&](const sim::SimPopup& p) -> UINT {
      for (const auto& top : p.items)
        if (top.caption == "&Link")
          for (const auto& child : top.children) shown.push_back({child.caption, child.checked});
      return choose.empty() ? 0u : sim::FindMenuCommand(p.items, choose);
    };
    Form1->pop->Popup(0, 0);
    m.Serve();
    return shown;
  }

  sim::SimMachine m;
};

TEST_F(LinkMenu, WithoutAValueTheDialupProgramIsWatchedAndNothingIsWritten) {
  Create();
  EXPECT_EQ(Open(),
            (std::vector<Shown>{
                {"Dial-up (pppd)", true}, {"Automatic", false}, {"-", false}, {"eth0", false}, {"wlan&&1", false}}));
  // A pppd session is what the meter follows.
  m.dialup.AddProcess(700, "/usr/sbin/pppd");
  HANDLE link = m.dialup.ShowLink(700, 28800, 100, 50);
  m.Advance(1000);
  m.dialup.SetStatus(link, 28800, 500, 400);
  m.Advance(1000);
  EXPECT_EQ(Form1->connected->Text(), "Connected");
  EXPECT_EQ(Form1->Edit2->Text(), "500");
  bool canClose = true;
  Form1->FormCloseQuery(Form1, canClose);
  EXPECT_EQ(Stored(), std::nullopt);
  EXPECT_TRUE(m.dialup.choices.empty());
}

TEST_F(LinkMenu, ChoosingAnInterfaceWritesItAtOnceAndTheMeterFollowsIt) {
  Create();
  Open("eth0");
  EXPECT_EQ(Stored(), "eth0");
  EXPECT_EQ(SelectedDialupLink(), "eth0");
  m.Advance(1000);  // found: waiting for traffic
  EXPECT_EQ(Form1->Edit2->Text(), "1000");
  EXPECT_EQ(Form1->Edit1->Text(), "500");
  m.dialup.netInterfaces["eth0"].status = {0, 1800, 900};
  m.Advance(1000);
  EXPECT_EQ(Form1->connected->Text(), "Connected");
  EXPECT_EQ(Form1->cd->Color(), clYellow);
  EXPECT_EQ(Form1->tx->Color(), clLime);
  EXPECT_EQ(Form1->rx->Color(), clRed);
  EXPECT_EQ(Open(),
            (std::vector<Shown>{
                {"Dial-up (pppd)", false}, {"Automatic", false}, {"-", false}, {"eth0", true}, {"wlan&&1", false}}));
  // An ampersand in a name is the name's own.
  Open("wlan&&1");
  EXPECT_EQ(Stored(), "wlan&1");
  // Back to the dial-up program: written as the empty text.
  Open("Dial-up (pppd)");
  EXPECT_EQ(Stored(), "");
  EXPECT_EQ(m.dialup.choices, (std::vector<std::string>{"eth0", "wlan&1", ""}));
}

TEST_F(LinkMenu, AStoredInterfaceIsFollowedFromTheStartAndItsLossSoundsTheAlarm) {
  m.user.putString(kKey, "link", "eth0");
  Create();
  EXPECT_EQ(SelectedDialupLink(), "eth0");
  m.Advance(1000);
  m.dialup.netInterfaces["eth0"].status = {0, 1800, 900};
  m.Advance(1000);
  ASSERT_EQ(Form1->connected->Text(), "Connected");
  m.Advance(500);
  const std::uint64_t lostAt = m.Now() + 500;
  m.dialup.netInterfaces["eth0"].up = false;
  m.Advance(1000);
  EXPECT_EQ(Form1->connected->Text(), "Not Connected");
  EXPECT_EQ(Form1->cd->Color(), clRed);
  EXPECT_EQ(m.ports.ToneStarts(), (std::vector<std::uint64_t>{lostAt + 500, lostAt + 600}));
  EXPECT_EQ(Stored(), "eth0");  // nothing rewritten
}

TEST_F(LinkMenu, AStoredInterfaceThatIsNotThereIsNoProgramAndStaysTheChoice) {
  m.user.putString(kKey, "link", "usb0");
  Create();
  m.Advance(3000);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(Form1->connected->Text(), "Not Connected");
  EXPECT_EQ(Form1->Edit2->Text(), "0");
  EXPECT_EQ(Open(), (std::vector<Shown>{{"Dial-up (pppd)", false},
                                        {"Automatic", false},
                                        {"-", false},
                                        {"eth0", false},
                                        {"wlan&&1", false},
                                        {"usb0", true}}));
  // It comes: the meter finds it.
  m.dialup.AddInterface("usb0", 0, 70, 60);
  m.Advance(1000);
  EXPECT_EQ(Form1->Edit2->Text(), "70");
}

TEST_F(LinkMenu, AutomaticFollowsTheDefaultRoute) {
  m.dialup.defaultRoute = "eth0";
  Create();
  Open("Automatic");
  EXPECT_EQ(Stored(), "auto");
  m.Advance(1000);
  EXPECT_EQ(Form1->Edit2->Text(), "1000");
  m.dialup.defaultRoute = "wlan&1";
  m.Advance(1000);
  EXPECT_EQ(Form1->Edit2->Text(), "40");
  EXPECT_EQ(Open()[1], (Shown{"Automatic", true}));
}

TEST_F(LinkMenu, AChoiceThatCannotBeWrittenIsReportedAndStillFollowed) {
  Create();
  m.user.failWrites = true;
  Open("eth0");
  EXPECT_EQ(Reports(), std::vector<std::string>{"Failed to set data for 'link'."});
  EXPECT_EQ(SelectedDialupLink(), "eth0");
  m.user.failWrites = false;
  EXPECT_EQ(Stored(), std::nullopt);
}

TEST_F(LinkMenu, ALinkValueOfAnotherTypeIsReportedAndTheDialupProgramStays) {
  m.user.putDword(kKey, "link", 1);
  m.user.putString(kKey, "update", "250");
  Create();
  EXPECT_EQ(Reports(), std::vector<std::string>{"Invalid data type for 'link'."});
  EXPECT_EQ(SelectedDialupLink(), "");
  EXPECT_EQ(Form1->Timer1->Interval(), 250u);  // the settings before it stand
}

}  // namespace
}  // namespace lumbra
