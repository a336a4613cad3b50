// The taskbar button hider on the simulated machine: HideForm shows or
// hides the application's window (which carries the taskbar button) at
// every write, at load and at every showing of its form, and the design-time
// misuses are refused with their messages.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/user/windows.h"
#include "platform/core/vcl/forms.h"
#include "platform/sim/sim_machine.h"
#include "shell/NoTask.h"

namespace lumbra {
namespace {

constexpr const char* kTitle = "Lumbra";

// The message of the exception of type E that `f` raised; empty when none.
template <typename E, typename F>
std::string raised(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return {};
}

class NoTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application()->SetTitle(kTitle);
    Application()->Initialize();
    Application()->CreateForm(form);
    form->SetCaption("Monitor");
    app = Application()->Handle();
  }
  // As the message loop starts: the taskbar button, then the main form.
  void ShowLikeRun() {
    ShowWindow(app, SW_SHOW);
    form->Show();
  }
  bool AppShown() const { return IsWindowVisible(app) != FALSE; }
  bool AppIconic() const { return IsIconic(app) != FALSE; }
  bool TaskbarEntry() { return m.display.windows[form->Handle()].taskbarEntry; }

  sim::SimMachine m;
  TForm* form = nullptr;
  HWND app = 0;
};

TEST_F(NoTaskTest, EveryWriteOfHideFormShowsOrHidesTheApplicationWindow) {
  ShowLikeRun();
  auto* hider = new TNoTask(form);
  EXPECT_TRUE(hider->HideForm());
  EXPECT_TRUE(AppShown()) << "made at run time outside loading: no effect yet";

  Application()->Minimize();
  hider->SetHideForm(true);
  EXPECT_FALSE(AppShown());
  EXPECT_TRUE(AppIconic());
  EXPECT_FALSE(TaskbarEntry());

  hider->SetHideForm(false);
  EXPECT_TRUE(AppShown());
  EXPECT_FALSE(AppIconic()) << "shown and taken out of its minimized state";
  EXPECT_TRUE(TaskbarEntry());

  // The same value again is applied again.
  ShowWindow(app, SW_MINIMIZE);
  hider->SetHideForm(false);
  EXPECT_FALSE(AppIconic());
  hider->SetHideForm(true);
  ShowWindow(app, SW_SHOW);
  hider->SetHideForm(true);
  EXPECT_FALSE(AppShown());
}

TEST_F(NoTaskTest, AFormCaptionedLikeTheApplicationIsNeverTheOneHidden) {
  form->SetCaption("LUMBRA");
  ShowLikeRun();
  ASSERT_EQ(FindWindowA(nullptr, kTitle), form->Handle()) << "the lookup by caption finds the form first";
  auto* hider = new TNoTask(form);
  hider->SetHideForm(true);
  EXPECT_FALSE(AppShown());
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  hider->SetHideForm(false);
  EXPECT_TRUE(AppShown());
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
}

TEST_F(NoTaskTest, LoadingAppliesHideFormAtRunTimeOnly) {
  ShowWindow(app, SW_SHOW);
  TForm designed(nullptr);
  designed.SetDesigning(true);
  LoadStored(designed, [](TForm& f) { new TNoTask(&f); });
  EXPECT_TRUE(AppShown());

  LoadStored(*form, [](TForm& f) { new TNoTask(&f); });
  EXPECT_FALSE(AppShown());
}

TEST_F(NoTaskTest, ShowingTheFormHidesTheApplicationWindowBeforeTheFormHandlesIt) {
  // A procedure of the form's own, hooked before the hider: it sees the
  // showing messages after the hider has acted.
  HWND h = form->Handle();
  WNDPROC formProc = GetWindowLongA(h, GWL_WNDPROC);
  std::vector<std::pair<WPARAM, bool>> seen;  // (wParam, application window shown)
  WNDPROC recorder = MakeWindowProc([&](HWND hw, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_SHOWWINDOW) seen.emplace_back(w, AppShown());
    return CallWindowProcA(formProc, hw, msg, w, l);
  });
  SetWindowLongA(h, GWL_WNDPROC, recorder);

  auto* hider = new TNoTask(form);
  ShowLikeRun();
  EXPECT_TRUE(form->Visible()) << "the form's own handling still runs";
  ShowWindow(app, SW_SHOW);
  form->Hide();
  EXPECT_EQ(seen, (std::vector<std::pair<WPARAM, bool>>{{1, false}, {0, true}}));
  EXPECT_TRUE(AppShown()) << "a hiding of the form leaves the application window alone";

  // Gone on its own: the form has its previous procedure back.
  delete hider;
  EXPECT_EQ(GetWindowLongA(h, GWL_WNDPROC), recorder);
  form->Show();
  EXPECT_TRUE(AppShown());

  SetWindowLongA(h, GWL_WNDPROC, formProc);
  FreeWindowProc(recorder);
}

TEST_F(NoTaskTest, DesignTimeAllowsOneOnAFormAndNothingElse) {
  form->SetDesigning(true);
  const int before = form->ComponentCount();
  auto* first = new TNoTask(form);
  WNDPROC hooked = GetWindowLongA(form->Handle(), GWL_WNDPROC);
  EXPECT_EQ(raised<TDuplicateComponent>([&] { new TNoTask(form); }),
            "There is already a TNoTask component on this Form");
  EXPECT_EQ(form->ComponentCount(), before + 1);
  EXPECT_EQ(form->Components(before), first);
  EXPECT_EQ(GetWindowLongA(form->Handle(), GWL_WNDPROC), hooked) << "the first one stays hooked";

  TComponent notAForm(nullptr);
  notAForm.SetDesigning(true);
  EXPECT_EQ(raised<TFormNotOwner>([&] { new TNoTask(&notAForm); }), "The owner of TNoTask Component is not a TForm");
  EXPECT_EQ(notAForm.ComponentCount(), 0);
}

TEST_F(NoTaskTest, AtRunTimeAnOwnerThatIsNoFormIsAnInvalidCast) {
  TComponent notAForm(nullptr);
  EXPECT_THROW(new TNoTask(&notAForm), EInvalidCast);
  EXPECT_EQ(notAForm.ComponentCount(), 0);
}

}  // namespace
}  // namespace lumbra
