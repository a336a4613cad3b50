// The title bar and always-on-top switches on the simulated machine: the
// style bits and height the title bar leaves on its form, and the top-most
// requests each write of the switch makes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/user/windows.h"
#include "platform/core/vcl/exceptions.h"
#include "platform/core/vcl/forms.h"
#include "platform/sim/sim_machine.h"
#include "shell/TitleBar.h"
#include "shell/TopMost.h"

namespace lumbra {
namespace {

constexpr int kClientWidth = 146;
constexpr int kClientHeight = 252;

// Gives the protected steps a name a test can call.
class OpenTitlebar : public TTitlebar {
 public:
  using TTitlebar::HideTitle;
  using TTitlebar::TTitlebar;
};

class SwitchTest : public ::testing::Test {
 protected:
  // A form with the main window's frame and client area.
  void SetUpForm(TBorderStyle border = TBorderStyle::bsSingle) {
    form.SetBorderStyle(border);
    form.SetClientHeight(kClientHeight);
    form.SetClientWidth(kClientWidth);
  }
  DWORD Style() { return static_cast<DWORD>(GetWindowLongA(form.Handle(), GWL_STYLE)); }
  // What the window system was last told about the form's window.
  const sim::SimWindow& Shown() { return m.display.windows.at(form.Handle()); }
  const std::vector<std::pair<HWND, bool>>& Requests() const { return m.display.topMostRequests; }

  sim::SimMachine m;
  TForm form{nullptr};
};

// ------------------------------------------------------------------ title bar

TEST_F(SwitchTest, TitleOffKeepsTheClientAreaAndOnGivesBackStyleAndHeight) {
  SetUpForm();
  TTitlebar tbar(&form);
  const DWORD firstStyle = Style();
  const int firstHeight = form.Height(), left = form.Left(), top = form.Top();
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  ASSERT_EQ(firstStyle & WS_CAPTION, WS_CAPTION);

  tbar.SetVisible(false);
  EXPECT_FALSE(tbar.Visible());
  EXPECT_EQ(Style() & WS_CAPTION, WS_BORDER);  // the dialog frame goes, the thin border stays
  EXPECT_EQ(Style() & ~WS_CAPTION, firstStyle & ~WS_CAPTION);
  EXPECT_EQ(form.Height(), firstHeight - caption);
  EXPECT_EQ(form.ClientWidth(), kClientWidth);
  EXPECT_EQ(form.ClientHeight(), kClientHeight);
  EXPECT_EQ(Shown().clientHeight, kClientHeight);
  EXPECT_EQ(Shown().style & WS_CAPTION, WS_BORDER);
  EXPECT_EQ(form.Left(), left);
  EXPECT_EQ(form.Top(), top);

  // A second off finds no caption and changes nothing.
  tbar.SetVisible(false);
  EXPECT_EQ(Style() & WS_CAPTION, WS_BORDER);
  EXPECT_EQ(form.Height(), firstHeight - caption);
  EXPECT_EQ(form.ClientHeight(), kClientHeight);

  tbar.SetVisible(true);
  EXPECT_TRUE(tbar.Visible());
  EXPECT_EQ(Style(), firstStyle);
  EXPECT_EQ(form.Height(), firstHeight);
  EXPECT_EQ(form.ClientWidth(), kClientWidth);
  EXPECT_EQ(form.ClientHeight(), kClientHeight);
  EXPECT_EQ(form.Left(), left);
  EXPECT_EQ(form.Top(), top);
}

TEST_F(SwitchTest, ATitleBarOfAnotherHeightIsFollowedAndTakenOffWhole) {
  // The window system reports a taller title bar than it was first thought
  // to have: the client area stays, the outer height follows, and the
  // switch takes off and puts back exactly that height.
  SetUpForm();
  TTitlebar tbar(&form);
  const int height = form.Height();
  m.display.captionHeight = 20;
  HostFrameChanged(form.Handle());
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 20);
  EXPECT_EQ(form.Height(), height + 2);
  EXPECT_EQ(form.ClientHeight(), kClientHeight);

  tbar.SetVisible(false);
  EXPECT_EQ(form.Height(), height + 2 - 20);
  EXPECT_EQ(form.ClientHeight(), kClientHeight);
  tbar.SetVisible(true);
  EXPECT_EQ(form.Height(), height + 2);
  EXPECT_EQ(form.ClientHeight(), kClientHeight);
}

TEST_F(SwitchTest, OnWhileOnChangesNothingEvenWithoutCaption) {
  SetUpForm();
  TTitlebar tbar(&form);
  HWND h = form.Handle();
  SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(Style() & ~WS_CAPTION));
  const DWORD style = Style();
  const int height = form.Height();

  tbar.SetVisible(true);
  EXPECT_EQ(Style(), style);
  EXPECT_EQ(form.Height(), height);
}

TEST_F(SwitchTest, OffWhileAlreadyOffEndsAtTheSameHeight) {
  // The caption came back behind the switch's back: off again takes it away
  // with the add-then-subtract pair, so the height doesn't drop twice.
  SetUpForm();
  TTitlebar tbar(&form);
  tbar.SetVisible(false);
  SetWindowLongA(form.Handle(), GWL_STYLE, static_cast<LONG>(Style() | WS_CAPTION));
  form.SetHeight(form.Height());  // lay the frame out again
  const int height = form.Height();

  tbar.SetVisible(false);
  EXPECT_EQ(Style() & WS_CAPTION, WS_BORDER);
  EXPECT_EQ(form.Height(), height);
}

TEST_F(SwitchTest, DialogFrameKeepsItsDialogBitsWithoutCaption) {
  SetUpForm(TBorderStyle::bsDialog);
  TTitlebar tbar(&form);
  const int height = form.Height();

  tbar.SetVisible(false);
  EXPECT_EQ(Style() & WS_DLGFRAME, WS_DLGFRAME);
  EXPECT_EQ(Style() & DS_MODALFRAME, DS_MODALFRAME);
  EXPECT_EQ(Style() & WS_BORDER, 0u);
  EXPECT_EQ(form.Height(), height - GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(form.ClientHeight(), kClientHeight);

  tbar.SetVisible(true);
  EXPECT_EQ(Style() & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(form.Height(), height);
}

TEST_F(SwitchTest, FramesWithoutATitleToTakeAndDesignModeOnlyStoreTheValue) {
  struct Case {
    const char* name;
    TBorderStyle border;
    bool designing;
  };
  for (const Case& c :
       {Case{"none", TBorderStyle::bsNone, false}, Case{"tool", TBorderStyle::bsToolWindow, false},
        Case{"sizeable tool", TBorderStyle::bsSizeToolWin, false}, Case{"designing", TBorderStyle::bsSingle, true}}) {
    SCOPED_TRACE(c.name);
    TForm f(nullptr);
    f.SetBorderStyle(c.border);
    f.SetClientHeight(kClientHeight);
    f.SetDesigning(c.designing);
    TTitlebar tbar(&f);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(f.Handle(), GWL_STYLE));
    const int height = f.Height();

    tbar.SetVisible(false);
    EXPECT_FALSE(tbar.Visible());
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(f.Handle(), GWL_STYLE)), style);
    EXPECT_EQ(f.Height(), height);
    tbar.SetVisible(true);
    EXPECT_TRUE(tbar.Visible());
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(f.Handle(), GWL_STYLE)), style);
    EXPECT_EQ(f.Height(), height);
  }
}

TEST_F(SwitchTest, OwnerThatIsNoFormFailsAndKeepsTheValueNoOwnerOnlyStores) {
  TComponent notAForm(nullptr);
  TTitlebar wrong(&notAForm);
  try {
    wrong.SetVisible(false);
    ADD_FAILURE() << "no error";
  } catch (const EInvalidCast& e) {
    EXPECT_EQ(e.Message(), "Invalid class typecast");
  }
  EXPECT_TRUE(wrong.Visible());

  OpenTitlebar alone(nullptr);
  alone.SetVisible(false);
  EXPECT_FALSE(alone.Visible());
  alone.HideTitle();  // nothing to take: stops quietly
  alone.SetVisible(true);
  EXPECT_TRUE(alone.Visible());
}

TEST_F(SwitchTest, ReadingTheStoredFormTouchesTheWindowOnlyForAStoredOff) {
  form.SetBorderStyle(TBorderStyle::bsSingle);
  LoadStored(form, [](TForm& f) { (new TTitlebar(&f))->SetVisible(true); });
  EXPECT_FALSE(form.HandleAllocated());

  TForm other(nullptr);
  other.SetBorderStyle(TBorderStyle::bsSingle);
  LoadStored(other, [](TForm& f) { (new TTitlebar(&f))->SetVisible(false); });
  ASSERT_TRUE(other.HandleAllocated());
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(other.Handle(), GWL_STYLE)) & WS_CAPTION, WS_BORDER);
}

// ------------------------------------------------------------------ top-most

TEST_F(SwitchTest, CreatedTopMostOnAFormWithoutWindowThenAStoredOffTakesItOut) {
  ASSERT_FALSE(form.HandleAllocated());
  LoadStored(form, [](TForm& f) {
    auto* topit = new TTopMost(&f);
    EXPECT_TRUE(f.HandleAllocated());
    EXPECT_TRUE(IsTopMost(f.Handle()));
    topit->SetOnTop(false);
  });
  EXPECT_FALSE(IsTopMost(form.Handle()));
  HWND h = form.Handle();
  EXPECT_EQ(Requests(), (std::vector<std::pair<HWND, bool>>{{h, true}, {h, false}}));
}

TEST_F(SwitchTest, EveryWriteIsAppliedWithoutMovingSizingOrActivating) {
  SetUpForm();
  form.SetBounds(40, 50, form.Width(), form.Height());
  const RECT before = [&] {
    RECT r;
    GetWindowRect(form.Handle(), &r);
    return r;
  }();
  TTopMost topit(&form);
  HWND h = form.Handle();
  // Another top-most window comes above meanwhile; the repeated write puts
  // the form back at the top of the band.
  HWND other = CreateWindowExA(0, "Other", "other", 0, 0, 0, 10, 10);
  SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, 0x13);
  m.display.topMostRequests.clear();

  topit.SetOnTop(true);
  topit.SetOnTop(true);
  EXPECT_EQ(Requests(), (std::vector<std::pair<HWND, bool>>{{h, true}, {h, true}}));
  EXPECT_EQ(EnumWindowsInZOrder().front(), h);
  RECT after;
  GetWindowRect(h, &after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(GetForegroundWindow(), HWND{0});

  topit.SetOnTop(false);
  EXPECT_FALSE(IsTopMost(h));
  EXPECT_EQ(Requests().back(), std::make_pair(h, false));
}

TEST_F(SwitchTest, DestroyedAloneLeavesTheFormNormalWithItsFormMakesNoCall) {
  auto* topit = new TTopMost(&form);
  HWND h = form.Handle();
  delete topit;
  EXPECT_FALSE(IsTopMost(h));
  EXPECT_EQ(Requests().back(), std::make_pair(h, false));

  auto doomed = std::make_unique<TForm>(nullptr);
  new TTopMost(doomed.get());
  const std::size_t requests = Requests().size();
  doomed.reset();
  EXPECT_EQ(Requests().size(), requests);
}

TEST_F(SwitchTest, WithoutAFormOwnerTheValueIsOnlyStored) {
  TComponent notAForm(nullptr);
  TTopMost noForm(&notAForm);
  TTopMost noOwner(nullptr);
  noForm.SetOnTop(false);
  noOwner.SetOnTop(false);
  noOwner.SetOnTop(true);
  EXPECT_FALSE(noForm.OnTop());
  EXPECT_TRUE(noOwner.OnTop());
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace lumbra
