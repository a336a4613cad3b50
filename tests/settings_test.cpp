// The main window's settings on the simulated machine: what start-up reads
// from the registry and applies, what the close writes back, and the ends
// that come from outside (a signal, the session) rather than the window.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/Unit1.h"
#include "platform/core/user/display_bridge.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/inifiles.h"
#include "platform/sim/sim_machine.h"
#include "tests/shipped_files.h"

namespace lumbra {
namespace {

constexpr const char* kKey = "Software\\lumbra";

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    ShipIconFiles(m.process.files);
    Application()->SetTitle("Lumbra");
  }
  void TearDown() override { Form1 = nullptr; }

  void Create() {
    Application()->Initialize();
    Application()->CreateForm(Form1);
    Application()->ProcessMessages();  // reports from start-up come up now
  }
  void Put(const char* name, const std::string& text) { m.user.putString(kKey, name, text); }
  std::optional<std::string> Stored(const char* name) { return m.user.getString(kKey, name); }
  const sim::SimWindow& Window() { return m.display.windows[Form1->Handle()]; }
  std::vector<std::string> Reports() {
    std::vector<std::string> texts;
    for (const auto& box : m.display.messageBoxes) texts.push_back(box.text);
    return texts;
  }

  sim::SimMachine m;
};

TEST_F(Settings, FirstRunCreatesTheKeyAndStartsWithTheDefaults) {
  Create();
  EXPECT_TRUE(m.user.tree().find(kKey)) << "the key is made at start";
  EXPECT_FALSE(Stored("title"));
  EXPECT_TRUE(Form1->tbar->Visible());
  EXPECT_EQ(Form1->t->Caption(), "&Title Off");
  EXPECT_TRUE(Form1->topit->OnTop());
  EXPECT_TRUE(IsTopMost(Form1->Handle()));
  EXPECT_EQ(Form1->topper->Caption(), "&Offtop");
  EXPECT_EQ(Form1->topper->Hint(), "Make Normal");
  EXPECT_EQ(Form1->expand->Caption(), "&More Info");
  EXPECT_EQ(Form1->ClientWidth(), 146);
  EXPECT_EQ(Form1->Timer1->Interval(), 100u);
  EXPECT_EQ(Form1->Left(), 0);
  EXPECT_EQ(Form1->Top(), 0);
  EXPECT_TRUE(Reports().empty());

  Form1->Close();
  EXPECT_TRUE(Application()->Terminated());
  EXPECT_EQ(Stored("title"), "true");
  EXPECT_EQ(Stored("ontop"), "true");
  EXPECT_EQ(Stored("extended"), "false");
  EXPECT_EQ(Stored("update"), "100");
  // Stored as the characters only, no terminating zero.
  EXPECT_EQ(m.user.get(kKey, "update")->data.size(), 3u);
}

TEST_F(Settings, StoredTextsAreAppliedAndOnlyExactlyTrueCountsAsTrue) {
  struct Case {
    const char* title;
    const char* ontop;
    const char* extended;
    const char* update;
    bool titleShown;
    bool onTop;
    int clientWidth;
    UINT interval;
    bool ticks;
  };
  const Case cases[] = {
      {"true", "true", "false", "100", true, true, 146, 100, true},
      {"TRUE", "false", "true", " 250", false, false, 389, 250, true},
      {"false", "True", "TRUE", "$64", false, false, 146, 100, true},
      {"", "true", "true", "0", false, true, 389, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + "/" + c.ontop + "/" + c.extended + "/" + c.update);
    Form1 = nullptr;
    sim::SimMachine local;
    ShipIconFiles(local.process.files);
    local.user.putString(kKey, "title", c.title);
    local.user.putString(kKey, "ontop", c.ontop);
    local.user.putString(kKey, "extended", c.extended);
    local.user.putString(kKey, "update", c.update);
    Application()->Initialize();
    Application()->CreateForm(Form1);
    Application()->ProcessMessages();
    EXPECT_TRUE(local.display.messageBoxes.empty());
    EXPECT_EQ(Form1->tbar->Visible(), c.titleShown);
    EXPECT_EQ(Form1->t->Caption(), c.titleShown ? "&Title Off" : "&Title On");
    EXPECT_EQ(IsTopMost(Form1->Handle()), c.onTop);
    EXPECT_EQ(Form1->topper->Caption(), c.onTop ? "&Offtop" : "&Ontop");
    EXPECT_EQ(Form1->ClientWidth(), c.clientWidth);
    EXPECT_EQ(Form1->ClientHeight(), 252);
    EXPECT_EQ(Form1->Timer1->Interval(), c.interval);
    local.Advance(1000);
    EXPECT_EQ(!Form1->tic->ToolTip().empty(), c.ticks) << "a zero interval stops the sampling";
    // The interval text goes back as it was read, blank and all.
    Form1->Close();
    EXPECT_EQ(local.user.getString(kKey, "update"), c.update);
    EXPECT_EQ(local.user.getString(kKey, "title"), c.titleShown ? "true" : "false");
  }
  Form1 = nullptr;
}

TEST_F(Settings, AValueOfAnotherTypeIsReportedAndLeavesTheRestUnread) {
  Put("title", "true");
  m.user.putDword(kKey, "ontop", 1);
  Put("extended", "true");
  Put("update", "250");
  Create();
  EXPECT_EQ(Reports(), std::vector<std::string>{"Invalid data type for 'ontop'."});
  EXPECT_EQ(Form1->Timer1->Interval(), 100u);
  EXPECT_EQ(Form1->Edit3->Text(), "100");
  EXPECT_FALSE(IsTopMost(Form1->Handle()));
  EXPECT_EQ(Form1->topper->Caption(), "&Offtop");  // the stored caption stays
  EXPECT_EQ(Form1->ClientWidth(), 146);
  EXPECT_EQ(Form1->expand->Caption(), "&More Info");
}

TEST_F(Settings, AnIntervalThatIsNotANumberIsReportedAndShownAsItIs) {
  Put("title", "false");
  Put("update", "fast");
  Create();
  EXPECT_EQ(Reports(), std::vector<std::string>{"'fast' is not a valid integer value."});
  EXPECT_EQ(Form1->Edit3->Text(), "fast");
  EXPECT_TRUE(Form1->tbar->Visible());  // the rest of start-up is skipped
  Form1->Close();
  EXPECT_EQ(Stored("update"), "fast");
}

TEST_F(Settings, ClosingWithTheTitleOffPutsItBackAndWritesFalse) {
  Put("title", "false");
  Put("extended", "true");
  Create();
  ASSERT_FALSE(Form1->tbar->Visible());
  const int heightWithoutTitle = Form1->Height();
  Form1->SetLeft(300);
  Form1->Close();
  EXPECT_EQ(Stored("title"), "false");
  EXPECT_TRUE(Form1->tbar->Visible());
  EXPECT_EQ(Form1->t->Caption(), "&Title Off");
  EXPECT_EQ(Form1->ClientWidth(), 146);
  EXPECT_EQ(Form1->ClientHeight(), 252);
  EXPECT_EQ(Form1->Height(), heightWithoutTitle + GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(Form1->Left(), 300);
}

// The window closed on a second monitor that is gone at the next start
// comes up on the one that is left, whole at its start width (wide when
// "extended"); while it is there, exactly where it was.
TEST_F(Settings, APlaceOnAnUnpluggedMonitorComesBackWholeAtTheNextStart) {
  const HostMonitor primary{RECT{0, 0, 1280, 800}, RECT{0, 0, 1280, 800}};
  const HostMonitor second{RECT{1280, 0, 2560, 800}, RECT{1280, 0, 2560, 800}};
  for (bool wide : {false, true}) {
    for (bool plugged : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (wide ? "wide, " : "narrow, ") << (plugged ? "still there" : "unplugged"));
      sim::SimMachine first;
      ShipIconFiles(first.process.files);
      first.display.attached = {primary, second};
      Application()->Initialize();
      Application()->CreateForm(Form1);
      if (wide) Form1->expand->Click();
      Form1->SetLeft(1500);
      Form1->SetTop(500);
      Form1->Close();
      ASSERT_TRUE(Application()->Terminated());
      Form1 = nullptr;

      sim::SimMachine next;
      next.process.files = first.process.files;
      next.user.tree() = first.user.tree();
      next.display.attached = {primary};
      if (plugged) next.display.attached.push_back(second);
      Application()->Initialize();
      Application()->CreateForm(Form1);
      EXPECT_EQ(Form1->ClientWidth(), wide ? 389 : 146);
      EXPECT_EQ(Form1->Left(), plugged ? 1500 : 1280 - Form1->Width());
      EXPECT_EQ(Form1->Top(), 500);
      Form1 = nullptr;
    }
  }
}

// A size no window fits in (a damaged or hand-edited file) is not taken:
// the window keeps its designed size at the saved place, and the close
// writes a sound size back.
TEST_F(Settings, ASavedSizeTooSmallForTheWindowIsNotApplied) {
  Create();
  const int width = Form1->Width(), height = Form1->Height();
  Form1->Close();
  ASSERT_TRUE(Application()->Terminated());
  Form1 = nullptr;
  const std::string path = std::string(m.process.configDirectory) + "lumbra.ini";
  const struct Case {
    const char* file;
    int left, top;
  } cases[] = {
      {"[TPosSave]\nTop=100\nLeft=200\nWidth=1\nHeight=1\n", 200, 100},
      {"[TPosSave]\nTop=100\nLeft=200\nWidth=500\nHeight=25\n", 200, 100},
      {"[TPosSave]\nTop=300\nLeft=20\nWidth=40\nHeight=400\n", 20, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    sim::SimMachine next;
    ShipIconFiles(next.process.files);
    const std::string text = c.file;
    next.process.files[path].assign(text.begin(), text.end());
    Application()->Initialize();
    Application()->CreateForm(Form1);
    EXPECT_EQ(Form1->Width(), width);
    EXPECT_EQ(Form1->Height(), height);
    EXPECT_EQ(Form1->ClientHeight(), 252);
    EXPECT_EQ(Form1->Left(), c.left);
    EXPECT_EQ(Form1->Top(), c.top);
    Form1->Close();
    ASSERT_TRUE(Application()->Terminated());
    const TIniFile saved(path);
    EXPECT_EQ(saved.ReadInteger("TPosSave", "Width", 0), width);
    EXPECT_EQ(saved.ReadInteger("TPosSave", "Height", 0), height);
    Form1 = nullptr;
  }
}

// One user on several desktops: a place written under one window manager's
// frame brings back the same client under another's, narrow or wide; under
// the same one the four keys are the frame's outer place and size.
TEST(SavedPlaceUnderAnotherWindowManager, BringsBackTheSameClient) {
  const struct Frame {
    const char* name;
    FrameExtents extents;
  } frames[] = {
      // As the window model counts what each one draws around a titled
      // window (the caption is all the title adds to the height).
      {"xfwm4", {5, 0, 5, 0, 34}},
      {"KWin", {0, 0, 0, 0, 29}},
      {"mutter", {0, 0, 0, 0, 37}},
      {"openbox", {1, 1, 1, 1, 25}},
  };
  for (const Frame& writer : frames) {
    for (const Frame& reader : frames) {
      for (bool wide : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << "written under " << writer.name << ", read under " << reader.name << (wide ? ", wide" : ""));
        sim::SimMachine first;
        ShipIconFiles(first.process.files);
        first.display.windowManagerFrame = writer.extents;
        Application()->Initialize();
        Application()->CreateForm(Form1);
        if (wide) Form1->expand->Click();
        Form1->SetLeft(300);
        Form1->SetTop(200);
        Form1->Close();
        ASSERT_TRUE(Application()->Terminated());
        const TIniFile written(Form1->pos->PositionFilePath());
        const FrameExtents& w = writer.extents;
        EXPECT_EQ(written.ReadInteger("TPosSave", "Width", 0), 146 + w.left + w.right);
        EXPECT_EQ(written.ReadInteger("TPosSave", "Height", 0), 252 + w.top + w.bottom + w.caption);
        Form1 = nullptr;

        sim::SimMachine next;
        next.process.files = first.process.files;
        next.user.tree() = first.user.tree();
        next.display.windowManagerFrame = reader.extents;
        Application()->Initialize();
        Application()->CreateForm(Form1);
        EXPECT_EQ(Form1->ClientWidth(), wide ? 389 : 146);
        EXPECT_EQ(Form1->ClientHeight(), 252);
        EXPECT_EQ(Form1->Left(), 300);
        EXPECT_EQ(Form1->Top(), 200);
        Form1 = nullptr;
      }
    }
  }
}

TEST_F(Settings, TheTitleButtonNamesItsNextAction) {
  Create();
  const int height = Form1->Height();
  Form1->tClick(Form1->t);
  EXPECT_FALSE(Form1->tbar->Visible());
  EXPECT_EQ(Form1->t->Caption(), "&Title On");
  EXPECT_EQ(Form1->ClientHeight(), 252);
  EXPECT_EQ(Form1->Height(), height - GetSystemMetrics(SM_CYCAPTION));
  Form1->tClick(Form1->t);
  EXPECT_TRUE(Form1->tbar->Visible());
  EXPECT_EQ(Form1->t->Caption(), "&Title Off");
  EXPECT_EQ(Form1->Height(), height);
}

// A close the user asks for through the window is abandoned when the
// settings can't be saved: the report says so and the window stays as it
// is, desktop changes included.
TEST_F(Settings, AFailedSaveKeepsTheWindowOpenWhenTheUserClosesIt) {
  Create();
  Form1->tClick(Form1->t);
  Form1->desk->SetHideTaskBar(true);
  m.user.failWrites = true;
  HostSendMessage(Form1->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(Reports(), std::vector<std::string>{"Failed to set data for 'title'."});
  EXPECT_FALSE(Application()->Terminated());
  EXPECT_FALSE(Form1->tbar->Visible());
  EXPECT_TRUE(Form1->desk->HideTaskBar());

  m.user.failWrites = false;
  HostSendMessage(Form1->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(Application()->Terminated());
  EXPECT_EQ(Stored("title"), "false");
  EXPECT_FALSE(Form1->desk->HideTaskBar());
}

// A signal or the end of the session goes the same way as the close button,
// but cannot be refused: a failed save is logged and the program still ends,
// giving back what it hid.
TEST_F(Settings, TheEndOfTheSessionSavesAndEndsEvenWhenTheSaveFails) {
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "failing save" : "save");
    Form1 = nullptr;
    sim::SimMachine local;
    ShipIconFiles(local.process.files);
    HWND desktop = CreateWindowExA(0, "Progman", "Program Manager", WS_VISIBLE, 0, 0, 640, 480);
    Application()->Initialize();
    Application()->CreateForm(Form1);
    Form1->tClick(Form1->t);
    Form1->desk->SetHideDeskTop(true);
    ASSERT_FALSE(IsWindowVisible(desktop));
    local.user.failWrites = failing;
    HostEndSession();
    EXPECT_TRUE(Application()->Terminated());
    EXPECT_TRUE(local.display.messageBoxes.empty()) << "nobody is there to answer a report";
    if (failing) {
      EXPECT_EQ(local.display.errorLog, std::vector<std::string>{"Failed to set data for 'title'."});
      EXPECT_FALSE(local.user.getString(kKey, "title"));
      EXPECT_FALSE(IsWindowVisible(desktop));
      // The components going down give it back.
      delete Form1;
    } else {
      EXPECT_TRUE(local.display.errorLog.empty());
      EXPECT_EQ(local.user.getString(kKey, "title"), "false");
    }
    EXPECT_TRUE(IsWindowVisible(desktop));
  }
  Form1 = nullptr;
}

}  // namespace
}  // namespace lumbra
