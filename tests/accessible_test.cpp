// The window tree a screen reader is given on the simulated machine: roles,
// names, values, actions and states of the main and the about window, and
// the events that tell of a change only while someone listens.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/core/user/accessible.h"
#include "platform/core/user/display_bridge.h"
#include "platform/core/vcl/control_accessible.h"
#include "platform/sim/sim_machine.h"
#include "tests/shipped_files.h"
#include "tests/started_program.h"

namespace lumbra {
namespace {

// Walks the accessible objects under a form's window and copies what each one answers into a Node,
// which the tests then look up by role and name. The copied fields are a snapshot from the moment
// of the walk, while `object` points at the live object. A test that changes something afterwards
// must either ask `object` again or call Find for a new walk. StartMainWindow has to run first,
// since each walk begins at the handle of a form.
struct Node {
  DWORD role;
  std::string name, description, value, action;
  DWORD state;
  AccessibleObject* object;
};

// Every object of the tree, depth first, keyed by name where names repeat
// the first one wins.
void collect(AccessibleObject* o, std::vector<Node>& out) {
  // The object goes in before its children, so the root is at index 0, where the tests of both
  // windows look for it.
  out.push_back(Node{o->Role(), o->Name(), o->Description(), o->Value(), o->DefaultAction(), o->State(), o});
  for (int i = 0; i < o->ChildCount(); ++i) {
    AccessibleObject* child = o->Child(i);
    // Each walk also checks the way back up: a child has to name as its parent the object that
    // listed it.
    EXPECT_EQ(child->Parent(), o);
    collect(child, out);
  }
}

class Accessible : public ::testing::Test {
 protected:
  void SetUp() override {
    ShipIconFiles(m.process.files);
    // Both extensions lead to the class "htmlfile", whose open command names the browser. This is
    // the usual registry route from a page to a program, and it is set up for the about window's
    // link.
    m.classes.putString(".html", "", "htmlfile");
    m.classes.putString(".htm", "", "htmlfile");
    m.classes.putString("htmlfile\\shell\\open\\command", "", "browser.exe -- \"%1\"");
    Application()->SetTitle("Lumbra");
    StartMainWindow(m);
  }
  // The test framework calls this before the fixture's members are destroyed, so the forms are
  // forgotten while the simulated machine still exists.
  void TearDown() override { ForgetForms(); }

  std::vector<Node> Tree(TCustomForm* form) {
    std::vector<Node> out;
    AccessibleObject* root = WindowAccessible(form->Handle());
    // This expectation doesn't stop the test, so the next line has to guard the walk. Without a
    // root the result is empty, and callers assert that it isn't before they read index 0.
    EXPECT_NE(root, nullptr);
    if (root) collect(root, out);
    return out;
  }
  // Walks the whole tree again on each call, so the answer reflects the present state. The first
  // match in walk order is returned. When nothing matches, the test is marked as failed and the
  // returned Node has a null `object`.
  Node Find(TCustomForm* form, DWORD role, const std::string& name) {
    for (const Node& n : Tree(form))
      if (n.role == role && n.name == name) return n;
    ADD_FAILURE() << "no object named \"" << name << "\" of role " << role;
    return Node{};
  }
  // Gives the events in the order they were sent, counted from the last time the list was cleared,
  // so comparing with a whole vector also checks order and repeats.
  std::vector<DWORD> EventsOf(AccessibleObject* o) {
    std::vector<DWORD> out;
    for (const auto& e : m.display.accessibleEvents)
      if (e.object == o) out.push_back(e.event);
    return out;
  }

  sim::SimMachine m;
};

// A single mark is dropped and a doubled one is read as one character: "E&xit" gives "Exit", while
// "User && Hardware Information" keeps one "&". The blank at the end of "Bytes Sent: " goes too,
// but its colon stays.
TEST(AccessibleNames, AcceleratorMarksAndBlanksAreNotRead) {
  const std::map<std::string, std::string> cases = {
      {"&Title Off", "Title Off"},
      {"E&xit", "Exit"},
      {"User && Hardware Information", "User & Hardware Information"},
      {" ", ""},
      {"Bytes Sent: ", "Bytes Sent:"},
      {"&", ""},
  };
  for (const auto& [caption, read] : cases) EXPECT_EQ(TextWithoutAccelerators(caption), read) << caption;
}

TEST_F(Accessible, GaugesAreProgressBarsNamedAfterWhatTheyShowWithTheBarsPercentage) {
  m.kernel.gdiFree = 80;
  m.kernel.userFree = 45;
  m.kernel.systemFree = 10;
  // One full interval lets the timer fire once, so that the gauges take over the figures set
  // above.
  m.Advance(Form1->Timer1->Interval());
  struct Case {
    const char* name;
    TGauge* gauge;
  };
  const Case cases[] = {
      {"GDI", Form1->Gauge1}, {"User", Form1->Gauge2}, {"System", Form1->Gauge3}, {"Memory", Form1->Gauge4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node n = Find(Form1, ROLE_SYSTEM_PROGRESSBAR, c.name);
    // The expected value comes from the gauge itself, so the check also holds for Memory, whose
    // figure this test doesn't set.
    EXPECT_EQ(n.value, std::to_string(c.gauge->PercentDone()));
    EXPECT_EQ(n.description, c.gauge->Hint());
    EXPECT_EQ(n.state & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN | STATE_SYSTEM_UNAVAILABLE), 0u);
  }
  // Fixed numbers pin the direction: the machine is told what is free and the bar shows what is
  // used, so 80 free reads as 20 and 10 free as 90.
  EXPECT_EQ(Find(Form1, ROLE_SYSTEM_PROGRESSBAR, "GDI").value, "20");
  EXPECT_EQ(Find(Form1, ROLE_SYSTEM_PROGRESSBAR, "System").value, "90");
}

TEST_F(Accessible, TheMainWindowsTreeHasItsTextsButtonsBoxesLampsAndGraph) {
  std::vector<Node> tree = Tree(Form1);
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree[0].role, ROLE_SYSTEM_WINDOW);
  EXPECT_EQ(tree[0].name, "Lumbra");
  std::vector<std::string> buttons, labels;
  for (const Node& n : tree) {
    if (n.role == ROLE_SYSTEM_PUSHBUTTON) {
      buttons.push_back(n.name);
      EXPECT_EQ(n.action, "Press") << n.name;
    }
    if (n.role == ROLE_SYSTEM_STATICTEXT) labels.push_back(n.name);
    EXPECT_NE(n.role, ROLE_NONE);  // the bevels are no objects
  }
  // The whole list is compared, so an extra button or a different order fails too. The labels
  // below only have to be present.
  EXPECT_EQ(buttons, (std::vector<std::string>{"Title Off", "More Info", "Offtop", "About", "Exit", "Set"}));
  for (const char* l : {"LUMBRA'98 Deluxe", "GDI", "USER", "SYS", "MEM", "RX/TX", "User & Hardware Information",
                        "User Name:", "Bytes Sent:", "Update Every:", "Milli Second(s)"})
    EXPECT_NE(std::find(labels.begin(), labels.end(), l), labels.end()) << l;

  struct Box {
    const char* name;
    const char* value;
    bool readOnly;
  };
  for (const Box& b :
       {Box{"Bytes sent", "0", true}, Box{"Bytes Received", "0", true}, Box{"Modem Status", "Not Connected", true},
        Box{"Set the resources update time", "100", false}}) {
    Node n = Find(Form1, ROLE_SYSTEM_TEXT, b.name);
    EXPECT_EQ(n.value, b.value) << b.name;
    // The flag is a bit within the state, so it is turned into a bool before the comparison.
    EXPECT_EQ((n.state & STATE_SYSTEM_READONLY) != 0, b.readOnly) << b.name;
  }

  Node graph = Find(Form1, ROLE_SYSTEM_GRAPHIC, "");
  EXPECT_EQ(graph.description, "No connection");
  for (const char* lamp : {"TX", "RX", "CD"})
    EXPECT_EQ(Find(Form1, ROLE_SYSTEM_INDICATOR, lamp).state & STATE_SYSTEM_CHECKED, 0u) << lamp;
  Form1->imConnect();
  EXPECT_NE(Find(Form1, ROLE_SYSTEM_INDICATOR, "CD").state & STATE_SYSTEM_CHECKED, 0u);
  // The sent box goes from "0" to "5000", which lights TX and must leave RX dark.
  Form1->Edit1->SetText("5000");
  EXPECT_NE(Find(Form1, ROLE_SYSTEM_INDICATOR, "TX").state & STATE_SYSTEM_CHECKED, 0u);
  EXPECT_EQ(Find(Form1, ROLE_SYSTEM_INDICATOR, "RX").state & STATE_SYSTEM_CHECKED, 0u);
}

// The narrow window cuts the information panel away: its controls are not
// on screen until "More Info" widens the window, which its action does as a
// click would; the button's name follows its caption.
TEST_F(Accessible, MoreInfosActionWidensTheWindowAndBringsThePanelOnScreen) {
  // If the window already reached the panel, the off-screen checks below would mean nothing, so
  // the test stops here.
  ASSERT_LT(Form1->ClientWidth(), Form1->Panel12->Left());
  Node userName = Find(Form1, ROLE_SYSTEM_STATICTEXT, "User Name:");
  EXPECT_NE(userName.state & STATE_SYSTEM_OFFSCREEN, 0u);
  EXPECT_EQ(Find(Form1, ROLE_SYSTEM_PROGRESSBAR, "GDI").state & STATE_SYSTEM_OFFSCREEN, 0u);

  Node more = Find(Form1, ROLE_SYSTEM_PUSHBUTTON, "More Info");
  EXPECT_TRUE(more.object->DoDefaultAction());
  EXPECT_EQ(Form1->ClientWidth(), 389);
  // Asks the live object, because `userName.state` still holds the answer from before the window
  // was widened.
  EXPECT_EQ(userName.object->State() & STATE_SYSTEM_OFFSCREEN, 0u);
  EXPECT_EQ(more.object->Name(), "Less Info");
}

TEST_F(Accessible, AHiddenOrDisabledControlSaysSoAndItsActionDoesNothing) {
  Node about = Find(Form1, ROLE_SYSTEM_PUSHBUTTON, "About");
  Form1->LabelEffect3->SetEnabled(false);
  EXPECT_NE(about.object->State() & STATE_SYSTEM_UNAVAILABLE, 0u);
  EXPECT_FALSE(about.object->DoDefaultAction());
  // A false return alone could hide a click that went through, so the window that the button opens
  // is checked as well.
  EXPECT_FALSE(Form2->Visible());
  // Enabled again before the next step, so that being hidden is the only reason left for the
  // second refusal.
  Form1->LabelEffect3->SetEnabled(true);
  // Hides `threed` and not the button itself: the button has to report itself invisible because of
  // it, and refuse its action.
  Form1->threed->SetVisible(false);
  EXPECT_NE(about.object->State() & STATE_SYSTEM_INVISIBLE, 0u);
  EXPECT_FALSE(about.object->DoDefaultAction());
  Form1->threed->SetVisible(true);
  EXPECT_TRUE(about.object->DoDefaultAction());
  EXPECT_TRUE(Form2->Visible());
  // A label has no action.
  EXPECT_FALSE(Find(Form1, ROLE_SYSTEM_STATICTEXT, "GDI").object->DoDefaultAction());
}

// Both the return value and the box's text are checked: "250" arrives in the interval box, while
// the refused "99" leaves the other box at "0".
TEST_F(Accessible, TheIntervalBoxTakesTextButAReadOnlyBoxDoesNot) {
  Node interval = Find(Form1, ROLE_SYSTEM_TEXT, "Set the resources update time");
  EXPECT_TRUE(interval.object->SetValue("250"));
  EXPECT_EQ(Form1->Edit3->Text(), "250");
  Node sent = Find(Form1, ROLE_SYSTEM_TEXT, "Bytes sent");
  EXPECT_FALSE(sent.object->SetValue("99"));
  EXPECT_EQ(Form1->Edit1->Text(), "0");
}

TEST_F(Accessible, TheAboutWindowIsADialogNamedByItsTitleWithItsTextsAndLink) {
  Form2->Show();
  std::vector<Node> tree = Tree(Form2);
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree[0].role, ROLE_SYSTEM_DIALOG);
  EXPECT_EQ(tree[0].name, "LUMBRA '98 Deluxe");
  for (const Node& n : tree) EXPECT_EQ(n.name.find("LSKDHIA"), std::string::npos);
  Node link = Find(Form2, ROLE_SYSTEM_LINK, Form2->mdURLLabel1->Caption());
  EXPECT_EQ(link.action, "Jump");
  EXPECT_EQ(link.description, "Visit us online!");
  EXPECT_TRUE(link.object->DoDefaultAction());
  // The launch is looked for only after the machine has served what the action left pending;
  // closing by the surface below is checked the same way.
  m.Serve();
  ASSERT_EQ(m.launcher.opened.size(), 1u);
  EXPECT_NE(m.launcher.opened[0].find(Form2->mdURLLabel1->WebPage()), std::string::npos);
  // Its surface, which a click closes, can be pressed.
  Node surface = Find(Form2, ROLE_SYSTEM_GROUPING, "");
  EXPECT_EQ(surface.description, "Click to close");
  EXPECT_EQ(surface.action, "Press");
  EXPECT_TRUE(surface.object->DoDefaultAction());
  m.Serve();
  EXPECT_FALSE(Form2->Visible());
}

// Nothing is made or sent while no assistive technology listens; once one
// does, a gauge tells of a new value as often as its bar is drawn again,
// a box of its new text, a lamp of its state, and each object of its end.
TEST_F(Accessible, EventsGoOutOnlyWhileSomeoneListensAndNoMoreOftenThanTheBarRepaints) {
  // A gauge figure and a box's text both change here while nobody listens, and neither may leave
  // an event.
  m.kernel.gdiFree = 80;
  m.Advance(Form1->Timer1->Interval());
  Form1->Edit1->SetText("7");
  EXPECT_TRUE(m.display.accessibleEvents.empty());

  SetAccessibilityListening(true);
  AccessibleObject* gdi = Find(Form1, ROLE_SYSTEM_PROGRESSBAR, "GDI").object;
  AccessibleObject* sent = Find(Form1, ROLE_SYSTEM_TEXT, "Bytes sent").object;
  AccessibleObject* tx = Find(Form1, ROLE_SYSTEM_INDICATOR, "TX").object;
  m.Advance(Form1->Timer1->Interval());  // the same figures again
  EXPECT_EQ(EventsOf(gdi), std::vector<DWORD>{});
  // Free falls from 80 to 70, so the bar moves from 20 to 30 and the gauge sends one value change
  // followed by one description change.
  m.kernel.gdiFree = 70;
  m.Advance(Form1->Timer1->Interval());
  EXPECT_EQ(EventsOf(gdi), (std::vector<DWORD>{EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE}));
  for (const auto& e : m.display.accessibleEvents) EXPECT_EQ(e.window, Form1->Handle());

  Form1->Edit1->SetText("5000");
  EXPECT_EQ(EventsOf(sent), std::vector<DWORD>{EVENT_OBJECT_VALUECHANGE});
  EXPECT_EQ(EventsOf(tx), (std::vector<DWORD>{EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE}));

  // The focus is told even of an object nobody has read yet.
  Form1->FocusControl(Form1->Button1);
  // Stops the test when the list is empty, since back() may not be called on an empty vector.
  ASSERT_FALSE(m.display.accessibleEvents.empty());
  EXPECT_EQ(m.display.accessibleEvents.back().event, EVENT_OBJECT_FOCUS);
  EXPECT_EQ(m.display.accessibleEvents.back().object, Form1->Button1->Accessible());

  Form2->Show();
  // The tree is read before the list is cleared, so that only what the deletion sends is counted.
  std::vector<Node> about = Tree(Form2);
  m.display.accessibleEvents.clear();
  delete Form2;
  Form2 = nullptr;
  // The objects may be gone by now, so their pointers serve only as addresses to match against the
  // events. The name is a copy held by the Node and can still be printed.
  for (const Node& n : about) EXPECT_EQ(EventsOf(n.object), std::vector<DWORD>{EVENT_OBJECT_DESTROY}) << n.name;
}

}  // namespace
}  // namespace lumbra
