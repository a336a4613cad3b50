// The modem presentation of the main window: byte counts, the state text,
// the TX/RX/CD lamps and the alarm, driven by a scripted dial-up session on
// the simulated machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/sim/sim_machine.h"

namespace lumbra {
namespace {

class Modem : public ::testing::Test {
 protected:
  void SetUp() override {
    Application()->Initialize();
    Application()->CreateForm(Form1);
    // Only the meter's second matters here; the sampling cycle would need
    // the icon files among the machine's files.
    Form1->Timer1->SetEnabled(false);
    Form1->im->SetActive(true);
    m.dialup.AddProcess(700, "/usr/sbin/pppd");
  }
  void TearDown() override { Form1 = nullptr; }

  // A link found, then carrying traffic: connected.
  HANDLE Connect() {
    HANDLE link = m.dialup.ShowLink(700, 28800, 100, 50);
    m.Advance(1000);
    m.dialup.SetStatus(link, 28800, 500, 400);
    m.Advance(1000);
    return link;
  }

  sim::SimMachine m;
};

TEST_F(Modem, ConnectionShowsCountsLampsAndState) {
  HANDLE link = m.dialup.ShowLink(700, 28800, 100, 50);
  m.Advance(1000);  // found: waiting for traffic
  EXPECT_EQ(Form1->connected->Text(), "Not Connected");
  EXPECT_EQ(Form1->Edit1->Text(), "50");
  EXPECT_EQ(Form1->Edit2->Text(), "100");
  m.dialup.SetStatus(link, 28800, 500, 400);
  m.Advance(1000);  // traffic: connected
  EXPECT_EQ(Form1->connected->Text(), "Connected");
  EXPECT_EQ(Form1->cd->Color(), clYellow);
  EXPECT_EQ(Form1->cd->Hint(), "Connected");
  EXPECT_EQ(Form1->Edit1->Text(), "400");
  EXPECT_EQ(Form1->Edit2->Text(), "500");
  // 400 - 0 (reset on connect) > 200: TX lit; 500 - 100 > 200: RX lit.
  EXPECT_EQ(Form1->tx->Color(), clLime);
  EXPECT_EQ(Form1->rx->Color(), clRed);
  EXPECT_EQ(Form1->tx->Hint(), "400 bytes sent");
  EXPECT_EQ(Form1->rx->Hint(), "500 bytes received");
  m.Advance(100);  // each lamp burns for one interval of its timer
  EXPECT_EQ(Form1->tx->Color(), clBtnFace);
  EXPECT_EQ(Form1->rx->Color(), clBtnFace);
  EXPECT_FALSE(Form1->Timer2->Enabled());
  EXPECT_FALSE(Form1->Timer3->Enabled());
}

// On a connection only the sent count starts again from 0: counts that grew
// by 150 since the last change light TX because of that reset, while the
// received count, which grew as much, keeps RX dark.
TEST_F(Modem, AConnectionRestartsTheSentCountOnly) {
  HANDLE link = m.dialup.ShowLink(700, 28800, 300, 300);
  m.Advance(1000);  // found: 0 -> 300 lights both lamps
  m.Advance(100);   // and they go out
  ASSERT_EQ(Form1->tx->Color(), clBtnFace);
  ASSERT_EQ(Form1->rx->Color(), clBtnFace);
  ASSERT_EQ(Form1->LastSent, 300);
  m.dialup.SetStatus(link, 28800, 450, 450);
  m.Advance(900);
  ASSERT_EQ(Form1->connected->Text(), "Connected");
  EXPECT_EQ(Form1->tx->Color(), clLime);     // 0 + 200 < 450
  EXPECT_EQ(Form1->rx->Color(), clBtnFace);  // 300 + 200 >= 450
  EXPECT_EQ(Form1->LastSent, 450);
  EXPECT_EQ(Form1->LastReceived, 450);
}

TEST_F(Modem, LampsNeedMoreThan200BytesAndCountsGoingDownLightNothing) {
  struct Case {
    const char* text;
    bool lit;
  };
  const Case cases[] = {{"200", false}, {"401", true}, {"601", false}, {"10", false}, {"211", true}};
  for (const Case& c : cases) {
    Form1->Timer3->SetEnabled(false);
    Form1->tx->SetColor(clBtnFace);
    Form1->Edit1->SetText(c.text);
    EXPECT_EQ(Form1->tx->Color() == clLime, c.lit) << c.text;
    EXPECT_EQ(Form1->LastSent, std::stoi(c.text));
  }
  // Writing the same text raises no change.
  Form1->tx->SetColor(clBtnFace);
  Form1->LastSent = 0;
  Form1->Edit1->SetText("211");
  EXPECT_EQ(Form1->tx->Color(), clBtnFace);
}

TEST_F(Modem, LostConnectionSoundsTheFallingAlarmHalfASecondLaterOnce) {
  HANDLE link = Connect();
  ASSERT_EQ(Form1->connected->Text(), "Connected");
  m.Advance(500);  // the check after connecting ends silently
  EXPECT_TRUE(m.ports.ToneStarts().empty());
  EXPECT_FALSE(Form1->ccheck->Enabled());
  std::uint64_t lostAt = m.Now() + 500;  // the next meter tick
  m.dialup.HideLink(link);
  m.Advance(500);
  ASSERT_EQ(Form1->connected->Text(), "Not Connected");
  EXPECT_EQ(Form1->cd->Color(), clRed);
  EXPECT_EQ(Form1->cd->Hint(), "Not Connected");
  EXPECT_TRUE(Form1->ccheck->Enabled());
  m.Advance(499);
  EXPECT_TRUE(m.ports.ToneStarts().empty());
  m.Advance(1);
  // 400 Hz for 100 ms (divisor 2982), then 300 Hz for 50 ms (3977).
  auto writes = m.ports.Writes();
  std::vector<std::pair<WORD, BYTE>> seen;
  for (auto& w : writes) seen.emplace_back(w.port, w.value);
  ASSERT_GE(seen.size(), 7u);
  EXPECT_EQ(seen[1], (std::pair<WORD, BYTE>{0x43, 0xB6}));
  EXPECT_EQ(seen[2], (std::pair<WORD, BYTE>{0x42, 0xA6}));
  EXPECT_EQ(seen[3], (std::pair<WORD, BYTE>{0x42, 0x0B}));
  auto starts = m.ports.ToneStarts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], lostAt + 500);
  EXPECT_EQ(starts[1] - starts[0], 100u);
  // The second tone: divisor 3977 (0x0F89), sounding for 50 ms until the
  // gate closes.
  std::size_t second = 0;
  for (std::size_t i = 0; i < writes.size(); ++i)
    if (writes[i].port == 0x43 && writes[i].value == 0xB6 && writes[i].ms == starts[1]) second = i;
  ASSERT_GE(writes.size(), second + 3);
  EXPECT_EQ(writes[second + 1].port, 0x42);
  EXPECT_EQ(writes[second + 1].value, 0x89);
  EXPECT_EQ(writes[second + 2].port, 0x42);
  EXPECT_EQ(writes[second + 2].value, 0x0F);
  std::uint64_t gateClosed = 0;
  for (std::size_t i = second; i < writes.size(); ++i)
    if (writes[i].port == 0x61 && (writes[i].value & 0x03) == 0) {
      gateClosed = writes[i].ms;
      break;
    }
  EXPECT_EQ(gateClosed - starts[1], 50u);
  EXPECT_FALSE(Form1->ccheck->Enabled());
  // It does not repeat while the line stays down.
  m.Advance(5000);
  EXPECT_EQ(m.ports.ToneStarts().size(), 2u);
}

// A lost link that goes on answering with nothing but zeros: the meter
// reports a disconnection on every tick, but only the first changes the
// state, so the CD lamp stays red and the alarm sounds once.
TEST_F(Modem, ALinkReadingZerosForManyTicksAlarmsOnce) {
  HANDLE link = Connect();
  ASSERT_EQ(Form1->connected->Text(), "Connected");
  m.dialup.SetStatus(link, 0, 0, 0);
  for (int tick = 0; tick < 6; ++tick) {
    m.Advance(1000);
    EXPECT_EQ(Form1->connected->Text(), "Not Connected") << tick;
    EXPECT_EQ(Form1->cd->Color(), clRed) << tick;
  }
  EXPECT_EQ(m.ports.ToneStarts().size(), 2u);  // one alarm: two tones
  EXPECT_FALSE(Form1->ccheck->Enabled());
}

TEST_F(Modem, ALossShorterThanHalfASecondGivesNoAlarm) {
  Form1->connected->SetText("Connected");
  m.Advance(500);
  Form1->imDisconnect();
  m.Advance(200);
  Form1->imConnect();
  m.Advance(2000);
  EXPECT_TRUE(m.ports.ToneStarts().empty());
  EXPECT_FALSE(Form1->ccheck->Enabled());
}

}  // namespace
}  // namespace lumbra
