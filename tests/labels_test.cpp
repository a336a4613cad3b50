// The spot label and the hyperlink label on the simulated machine: hover
// colours as painted, the two-step open-command lookup in HKEY_CLASSES_ROOT,
// the link and passive looks, the hand cursor and what a click opens.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "controls/SpotLabel.h"
#include "controls/mdURLLabel.h"
#include "platform/core/gdi/pictures.h"
#include "platform/core/kernel/registry.h"
#include "platform/core/user/windows.h"
#include "platform/core/vcl/exceptions.h"
#include "platform/core/vcl/forms.h"
#include "platform/core/vcl/screen.h"
#include "platform/sim/sim_machine.h"

namespace lumbra {
namespace {

class LabelsOnForm : public ::testing::Test {
 protected:
  // The form is created once the simulated machine exists and deleted in TearDown while it still
  // does. The labels are owned by the form, so deleting it also frees those that a test leaves
  // behind.
  void SetUp() override {
    form = new TForm(nullptr);
    form->Handle();
    form->SetClientWidth(300);
    form->SetClientHeight(100);
    form->Show();
  }
  void TearDown() override { delete form; }

  // How many pixels inside the control are of this colour.
  int Ink(const TControl& c, TColor colour) {
    // Painting is part of the measurement: it runs the label's own paint code, which may change
    // the label's font colour. Tests that check the font colour call this first for that reason.
    QImage image;
    form->PaintTo(image);
    // Alpha is forced to opaque on both sides, so only red, green and blue are compared. The match
    // is exact, and blended pixels at the edges of letters don't count.
    const std::uint32_t wanted = ColorToQRgb(colour) | 0xFF000000u;
    int n = 0;
    for (int y = c.Top(); y < c.Top() + c.Height(); ++y)
      for (int x = c.Left(); x < c.Left() + c.Width(); ++x)
        if ((image.pixel(x, y) | 0xFF000000u) == wanted) ++n;
    return n;
  }
  // The labels have no window of their own, so the message goes to the form's window in the form's
  // client coordinates, and the form passes it on to the control under that point.
  void Mouse(UINT msg, int x, int y) { HostSendMessage(form->Handle(), msg, 0, MAKELPARAM(x, y)); }
  void PointAt(const TControl& c) { Mouse(WM_MOUSEMOVE, c.Left() + 2, c.Top() + 2); }
  // Near the bottom right corner of the 300 by 100 client area, well clear of the spot label,
  // which covers 10 to 130 across and 10 to 40 down.
  void PointAway() { Mouse(WM_MOUSEMOVE, 290, 90); }
  void ClickOn(const TControl& c) {
    Mouse(WM_LBUTTONDOWN, c.Left() + 2, c.Top() + 2);
    Mouse(WM_LBUTTONUP, c.Left() + 2, c.Top() + 2);
  }

  sim::SimMachine m;
  TForm* form = nullptr;
};

// ---------------------------------------------------------------- spot label

class SpotLabel : public LabelsOnForm {
 protected:
  TSpotLabel* Make() {
    auto* l = new TSpotLabel(form);
    l->SetParent(form);
    // A fixed size with AutoSize off keeps the area that Ink() scans and the pointer hits
    // independent of how wide the caption measures.
    l->SetBounds(10, 10, 120, 30);
    l->SetAutoSize(false);
    l->Font().SetHeight(-20);
    l->SetCaption("WWWW");
    return l;
  }
};

TEST_F(SpotLabel, DrawsInTheSpotColourOnlyWhileThePointerIsOverIt) {
  TSpotLabel* l = Make();
  EXPECT_EQ(l->NormalColor(), clWindowText);
  EXPECT_EQ(l->SpotColor(), clBlue);

  EXPECT_GT(Ink(*l, clWindowText), 0);
  EXPECT_EQ(Ink(*l, clBlue), 0);

  PointAt(*l);
  EXPECT_TRUE(l->InSpot());
  EXPECT_GT(Ink(*l, clBlue), 0);
  EXPECT_EQ(Ink(*l, clWindowText), 0);
  EXPECT_EQ(l->Font().Color(), clBlue);  // the colour of the last paint

  PointAway();
  EXPECT_FALSE(l->InSpot());
  EXPECT_GT(Ink(*l, clWindowText), 0);
  EXPECT_EQ(Ink(*l, clBlue), 0);
}

TEST_F(SpotLabel, ColourWritesWaitForThePaintAndThePaintOverridesTheFont) {
  TSpotLabel* l = Make();
  PointAt(*l);
  // Called for its paint, not its count: it puts clBlue into the font, which the check after the
  // colour write relies on.
  Ink(*l, clBlue);
  const int before = m.display.windows[form->Handle()].invalidations;
  l->SetSpotColor(clRed);
  EXPECT_EQ(m.display.windows[form->Handle()].invalidations, before);  // no repaint asked
  EXPECT_EQ(l->Font().Color(), clBlue);
  // Ink() paints the form itself, so the new colour shows up even though the write asked for no
  // repaint.
  EXPECT_GT(Ink(*l, clRed), 0);

  l->Font().SetColor(clLime);  // the program's own write loses at the next paint
  // The same call checks that no lime is drawn and does the paint that puts the spot colour back
  // into the font.
  EXPECT_EQ(Ink(*l, clLime), 0);
  EXPECT_EQ(l->Font().Color(), clRed);

  l->SetNormalColor(clRed);  // both the same: leaving changes nothing
  PointAway();
  EXPECT_GT(Ink(*l, clRed), 0);
}

TEST_F(SpotLabel, EnterAndLeaveAskForARepaint) {
  TSpotLabel* l = Make();
  PointAway();
  const int before = m.display.windows[form->Handle()].invalidations;
  // The message is handed straight to the label, so the rise in the count comes from its handler
  // and not from a pointer move across the form.
  l->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_GT(m.display.windows[form->Handle()].invalidations, before);
  const int entered = m.display.windows[form->Handle()].invalidations;
  l->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_GT(m.display.windows[form->Handle()].invalidations, entered);
}

// ---------------------------------------------------------------- hyperlink label

// The registration a browser leaves: each extension names a file type whose
// open command starts the browser.
void registerBrowser(sim::SimRegistryStore& classes) {
  // The lookup takes two steps: the extension names the type "htmlfile", and the command is then
  // looked for under htmlfile\shell\open\command. Both extensions share one type, so one command
  // serves them both.
  classes.putString(".html", "", "htmlfile");
  classes.putString(".htm", "", "htmlfile");
  classes.putString("htmlfile\\shell\\open\\command", "", "browser.exe -- \"%1\"");
}

TEST(HyperlinkLookup, BrowserFoundNeedsAnOpenCommandForBothExtensions) {
  using Setup = void (*)(sim::SimRegistryStore&);
  struct Case {
    const char* what;
    Setup setup;
    bool found;
  };
  const Case cases[] = {
      {"nothing registered", [](sim::SimRegistryStore&) {}, false},
      {"both through their type", registerBrowser, true},
      {"\".html\" without \".htm\"",
       [](sim::SimRegistryStore& c) {
         // This registration is complete for ".html", so the result turns on ".htm" alone.
         c.putString(".html", "", "htmlfile");
         c.putString("htmlfile\\shell\\open\\command", "", "browser.exe \"%1\"");
       },
       false},
      {"an empty type name with the extension's own command",
       [](sim::SimRegistryStore& c) {
         registerBrowser(c);
         // This overwrites the type that registerBrowser gave ".htm". With no type named, the
         // command is taken from the extension's own key.
         c.putString(".htm", "", "");
         c.putString(".htm\\shell\\open\\command", "", "browser.exe \"%1\"");
       },
       true},
      {"the type's key missing, the extension's own command present",
       [](sim::SimRegistryStore& c) {
         registerBrowser(c);
         // A type is named here, so the lookup follows it to a key that doesn't exist. It doesn't
         // fall back to the extension's own command.
         c.putString(".htm", "", "htmfile");
         c.putString(".htm\\shell\\open\\command", "", "browser.exe \"%1\"");
       },
       false},
      {"an empty command",
       [](sim::SimRegistryStore& c) {
         registerBrowser(c);
         // The key and its value both exist, but a command without text counts as no command.
         c.putString("htmlfile\\shell\\open\\command", "", "");
       },
       false},
  };
  for (const Case& c : cases) {
    sim::SimMachine m;
    // The registry has to be filled before the label is created, because the lookup runs during
    // construction.
    c.setup(m.classes);
    TmdURLLabel label(nullptr);
    EXPECT_EQ(label.BrowserFound(), c.found) << c.what;
    // A new label is of type Auto, so its link mode follows the result of the lookup.
    EXPECT_EQ(label.LinkMode(), c.found) << c.what << " (Auto)";
  }
}

TEST(HyperlinkLookup, ATypeNameOfAnotherDataTypeFailsTheCreation) {
  sim::SimMachine m;
  // The type name is stored as a number where the lookup reads a string. The exception leaves the
  // constructor, so no label comes into being.
  m.classes.putDword(".html", "", 1);
  try {
    TmdURLLabel label(nullptr);
    FAIL() << "created without an error";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(std::string(e.what()), "Invalid data type for ''");
  }
  EXPECT_EQ(OpenRegistryKeyCount(), 0u);  // the lookup let go of its keys
}

class Hyperlink : public LabelsOnForm {
 protected:
  TmdURLLabel* Make() {
    auto* l = new TmdURLLabel(form);
    l->SetParent(form);
    l->SetLeft(10);
    l->SetTop(10);
    // The click handler and the opener write to the same list, so a test can check which of the
    // two ran first.
    l->OnClick = [this](TObject*) { events.push_back("OnClick"); };
    m.launcher.onOpen = [this](const std::string& target) { events.push_back("open " + target); };
    return l;
  }
  std::vector<std::string> events;
};

TEST_F(Hyperlink, LabelTypeDecidesTheLookTheCursorAndWhetherAClickOpens) {
  struct Case {
    TmdLabelType type;
    bool browser;
    bool link;
  };
  const Case cases[] = {
      {TmdLabelType::Link, false, true},     {TmdLabelType::Link, true, true},
      {TmdLabelType::Passive, true, false},  {TmdLabelType::Passive, false, false},
      {TmdLabelType::Auto, true, true},      {TmdLabelType::Auto, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << ", browser " << c.browser);
    // Emptied before Make(), since a label looks for the browser as it is created; a registration
    // left from the case before would decide this one.
    m.classes.tree().clear();
    if (c.browser) registerBrowser(m.classes);
    TmdURLLabel* l = Make();
    l->SetWebPage("www.example.org");
    l->SetLabelType(c.type);
    // The control's own font equals one of the two stored fonts. Link and Passive ignore the
    // browser, and Auto takes the link look when one was found.
    EXPECT_EQ(l->Font(), c.link ? l->LinkFont() : l->PassiveFont());
    EXPECT_EQ(l->Cursor(), c.link ? crLinkHand : crDefault);

    events.clear();
    m.launcher.opened.clear();
    ClickOn(*l);
    // A click on a passive label still raises OnClick; just the opening is left out. On a link,
    // the program's handler runs before the address is opened.
    const std::vector<std::string> expected =
        c.link ? std::vector<std::string>{"OnClick", "open http://www.example.org"} : std::vector<std::string>{"OnClick"};
    EXPECT_EQ(events, expected);
    // The next label is made at the same place, so this one has to go or the two would overlap
    // under the pointer.
    delete l;
  }
}

TEST_F(Hyperlink, ANewLabelStartsInTheLinkLookOfItsOwnFontsWithABareAddress) {
  registerBrowser(m.classes);
  TmdURLLabel* l = Make();
  EXPECT_EQ(l->LabelType(), TmdLabelType::Auto);
  EXPECT_FALSE(l->ShowHTTP());
  EXPECT_FALSE(l->WebPage().empty());
  EXPECT_EQ(l->WebPage().find("://"), std::string::npos);
  EXPECT_EQ(l->Caption(), l->WebPage());
  // With accelerator handling off, an "&" in an address is shown as it is and not taken as the
  // mark of a shortcut key.
  EXPECT_FALSE(l->ShowAccelChar());
  EXPECT_TRUE(l->AutoSize());
  EXPECT_EQ(l->LinkFont().Color(), clBlue);
  EXPECT_EQ(l->LinkFont().Style(), fsUnderline);
  EXPECT_EQ(l->PassiveFont().Color(), clWindowText);
  EXPECT_EQ(l->PassiveFont().Style(), 0);
  EXPECT_EQ(l->Font(), l->LinkFont());
}

TEST_F(Hyperlink, TheClickOpensHttpAndTheAddressCutTo255Characters) {
  struct Case {
    std::string page;
    bool showHttp;
    std::string caption;
    std::string opened;
  };
  const std::string long300(300, 'a');
  const Case cases[] = {
      {"www.example.org", false, "www.example.org", "http://www.example.org"},
      {"www.example.org", true, "http://www.example.org", "http://www.example.org"},
      {"", true, "http://", "http://"},
      {"https://www.example.org", false, "https://www.example.org", "http://https://www.example.org"},
      {"a&b.example.org", false, "a&b.example.org", "http://a&b.example.org"},
      {long300, false, long300, "http://" + std::string(248, 'a')},
  };
  TmdURLLabel* l = Make();
  l->SetLabelType(TmdLabelType::Link);
  for (const Case& c : cases) {
    l->SetWebPage(c.page);
    // This option changes the caption alone. The opened address has the prefix either way, as the
    // first two cases show.
    l->SetShowHTTP(c.showHttp);
    EXPECT_EQ(l->Caption(), c.caption);
    m.launcher.opened.clear();
    // Click() is called directly, so the result doesn't depend on how large the label is with each
    // caption.
    l->Click();
    ASSERT_EQ(m.launcher.opened.size(), 1u) << c.page;
    EXPECT_EQ(m.launcher.opened[0], c.opened);
    EXPECT_LE(m.launcher.opened[0].size(), kMaxOpenTargetLength);
  }
}

TEST_F(Hyperlink, AFailingOpenerIsSilent) {
  // The opener still records the attempt and then reports failure, so the list can show that the
  // label tried.
  m.launcher.fail = true;
  TmdURLLabel* l = Make();
  l->SetLabelType(TmdLabelType::Link);
  EXPECT_NO_THROW(ClickOn(*l));
  EXPECT_EQ(events, (std::vector<std::string>{"OnClick", "open http://" + l->WebPage()}));
  EXPECT_TRUE(m.display.messageBoxes.empty());
}

TEST_F(Hyperlink, FontWritesShowAtTheNextLabelTypeWrite) {
  TmdURLLabel* l = Make();
  l->SetLabelType(TmdLabelType::Link);
  TFont bold;
  bold.SetStyle(fsBold | fsUnderline);
  bold.SetColor(clRed);
  // The write stores the font and nothing more; the label's visible font is filled from it when
  // the label type is written.
  l->SetLinkFont(bold);
  EXPECT_NE(&l->LinkFont(), &bold);  // copied, not taken
  EXPECT_EQ(l->LinkFont(), bold);
  EXPECT_EQ(l->Font().Color(), clBlue);  // still the old look
  l->SetLabelType(TmdLabelType::Link);   // the same value applies again
  EXPECT_EQ(l->Font(), bold);
}

TEST_F(Hyperlink, ALoadedFormAppliesTheStoredLookAfterBothFonts) {
  TFont link, passive;
  link.SetStyle(fsBold | fsUnderline);
  link.SetColor(clBlue);
  passive.SetColor(clWindowText);
  TmdURLLabel* l = nullptr;
  LoadStored(*form, [&](TForm& f) {
    l = new TmdURLLabel(&f);
    l->SetParent(&f);
    l->SetLinkFont(link);
    l->SetPassiveFont(passive);
    l->SetWebPage("www.example.org");
    l->SetShowHTTP(false);
    // The type is written last, after both fonts. The write applies the look, so fonts stored
    // later than the type would not be picked up by it.
    l->SetLabelType(TmdLabelType::Link);
  });
  EXPECT_EQ(l->Font(), link);
  EXPECT_EQ(l->Caption(), "www.example.org");
}

TEST_F(Hyperlink, DesignModeNeverChangesTheCursor) {
  TmdURLLabel* l = Make();
  l->SetDesigning(true);
  for (TmdLabelType t : {TmdLabelType::Link, TmdLabelType::Passive}) {
    // Set again before each type write, so a write that touched the cursor would show up for
    // either type.
    l->SetCursor(crIBeam);
    l->SetLabelType(t);
    EXPECT_EQ(l->Cursor(), crIBeam);
  }
  // The loop ended with Passive, so that is the look to expect.
  EXPECT_EQ(l->Font(), l->PassiveFont());  // the look itself still changes
}

TEST_F(Hyperlink, TheHandCursorIsOurOwnAndShowsOverALink) {
  TmdURLLabel* l = Make();
  l->SetLabelType(TmdLabelType::Link);
  // Read after Make(), because creating a label is what puts the hand into the screen's cursor
  // table.
  const HCURSOR hand = Screen()->Cursors(crLinkHand);
  ASSERT_NE(hand, 0u);
  EXPECT_EQ(IconHotSpot(hand), (POINT{0, 0}));
  const QImage picture = IconImage(hand);
  EXPECT_EQ(picture.size(), QSize(32, 32));
  // Black outline and white inside only.
  int black = 0, white = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const QRgb p = picture.pixel(x, y);
      // Fully transparent pixels are the surroundings of the hand and belong to neither count.
      if (qAlpha(p) == 0) continue;
      (qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0 ? black : white)++;
      EXPECT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << x << "," << y;
    }
  EXPECT_GT(black, 0);
  EXPECT_GT(white, black);

  PointAt(*l);
  EXPECT_EQ(m.display.windows[form->Handle()].cursor, hand);
  l->SetLabelType(TmdLabelType::Passive);
  // The pointer leaves and comes back, so the cursor is checked after new moves over the label,
  // now with its passive type.
  PointAway();
  PointAt(*l);
  EXPECT_EQ(m.display.windows[form->Handle()].cursor, Screen()->Cursors(crDefault));

  // Each new label registers the cursor afresh.
  Screen()->SetCursors(crLinkHand, 0);
  TmdURLLabel again(nullptr);
  EXPECT_NE(Screen()->Cursors(crLinkHand), 0u);
}

}  // namespace
}  // namespace lumbra
