// Popup menus on the simulated display: what the window system is given,
// and when the chosen item's click runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/vcl/menus.h"
#include "platform/sim/sim_machine.h"

namespace lumbra {
namespace {

// Builds popup menus on a simulated machine and checks both ends of their life: the item tree the
// display receives, and the click that follows a choice. Popup hands the tree to the display,
// whose handler answers with a command number. The matching OnClick runs only once Serve has
// delivered the posted command.
class PopupMenuTest : public ::testing::Test {
 protected:
  // Appends in call order, so the tests can index the shown items by position; passing another
  // item as parent makes a submenu.
  TMenuItem* Item(const std::string& caption, TMenuItem* parent) {
    auto* item = new TMenuItem(&form);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
  }

  // Declared first, so the machine exists before the form and menu are built and outlasts them.
  sim::SimMachine m;
  TComponent form{nullptr};
  TPopupMenu* pop = new TPopupMenu(&form);
};

TEST_F(PopupMenuTest, HostGetsCaptionsCheckMarksAndSubmenus) {
  TMenuItem* top = Item("&Always on top", pop->Items());
  top->SetChecked(true);
  Item("-", pop->Items());
  TMenuItem* windows = Item("&Windows", pop->Items());
  TMenuItem* restart = Item("&Restart", windows);
  restart->SetEnabled(false);
  Item("&Shut down", windows);
  Item("Hidden", pop->Items())->SetVisible(false);

  pop->Popup(10, 20);
  ASSERT_EQ(m.display.popups.size(), 1u);
  const auto& shown = m.display.popups[0];
  EXPECT_EQ(shown.x, 10);
  EXPECT_EQ(shown.y, 20);
  ASSERT_EQ(shown.items.size(), 3u);  // the hidden item is left out
  EXPECT_EQ(shown.items[0].caption, "&Always on top");
  EXPECT_TRUE(shown.items[0].checked);
  EXPECT_EQ(shown.items[1].caption, "-");
  EXPECT_FALSE(shown.items[1].checked);
  ASSERT_EQ(shown.items[2].children.size(), 2u);
  EXPECT_EQ(shown.items[2].children[0].caption, "&Restart");
  EXPECT_FALSE(shown.items[2].children[0].enabled);
  EXPECT_EQ(shown.items[2].children[1].caption, "&Shut down");
  // The display answers with a command number alone, so siblings sharing one could not be told
  // apart.
  EXPECT_NE(shown.items[2].children[0].command, shown.items[2].children[1].command);
}

TEST_F(PopupMenuTest, ChosenItemRunsWhenThePostedCommandIsServed) {
  TMenuItem* windows = Item("&Windows", pop->Items());
  TMenuItem* shut = Item("&Shut down", windows);
  TMenuItem* other = Item("&Other", pop->Items());
  std::vector<std::string> log;
  shut->OnClick = [&](TObject* s) { log.push_back(s == shut ? "shut down" : "wrong sender"); };
  other->OnClick = [&](TObject*) { log.push_back("other"); };
  pop->OnPopup = [&](TObject*) { log.push_back("popup"); };
  // Plays the user: the caption is looked up through the submenu, since "&Shut down" sits under
  // "&Windows".
  m.display.onPopupMenu = [&](const sim::SimPopup& p) {
    log.push_back("shown");
    return sim::FindMenuCommand(p.items, "&Shut down");
  };

  pop->Popup(0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"popup", "shown"}));  // not yet: Popup has returned first
  m.Serve();
  EXPECT_EQ(log, (std::vector<std::string>{"popup", "shown", "shut down"}));

  // Dismissed: nothing is posted, nothing runs.
  log.clear();
  // A command of 0 means no choice; this handler logs no "shown", which leaves only "popup" below.
  m.display.onPopupMenu = [](const sim::SimPopup&) { return 0u; };
  pop->Popup(0, 0);
  m.Serve();
  EXPECT_EQ(log, (std::vector<std::string>{"popup"}));
}

}  // namespace
}  // namespace lumbra
