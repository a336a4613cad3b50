// The wake-up's bytes: what a holder makes of everything a peer may send,
// from a true message through every cut of one to garbage and excess.
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/wake_message.h"

namespace lumbra::linuxp {
namespace {

// Gives an empty string when the encoder refuses the name, so callers can check the result's size
// before decoding.
std::string message(const std::string& name, WPARAM w, LPARAM l) { return EncodeWakeMessage(WakeMessage{name, w, l}); }

TEST(WakeMessage, RoundTripsNamesAndWords) {
  struct Case {
    std::string name;
    WPARAM w;
    LPARAM l;
  };
  // The name with a NUL inside is built with an explicit length, since a plain literal would end
  // at the NUL. The numbers sit at the ends of the unsigned and signed 32-bit ranges.
  const Case cases[] = {
      {"lumbra", 0, 0},
      {"", 1, -1},
      {std::string("nul\0inside \xC3\xBC", 12), 0xFFFFFFFFu, INT32_MIN},
      {std::string(kMaxWakeNameBytes, 'n'), 0x12345678u, INT32_MAX},
  };
  for (const Case& c : cases) {
    const std::string bytes = message(c.name, c.w, c.l);
    ASSERT_EQ(bytes.size(), kWakeHeaderBytes + c.name.size());
    WakeMessage out;
    ASSERT_EQ(DecodeWakeMessage(bytes, &out), WakeDecode::Complete) << c.name.size();
    EXPECT_EQ(out.name, c.name);
    EXPECT_EQ(out.w, c.w);
    EXPECT_EQ(out.l, c.l);
  }
}

TEST(WakeMessage, FixedLayoutLittleEndian) {
  const std::string bytes = message("ab", 0x04030201u, -2);
  // Four bytes of magic, four of w, four of l (-2 is FE FF FF FF), two of name length, then the
  // name: 16 in all. The literal is split because \x00 would otherwise take the a and b as further
  // hex digits.
  EXPECT_EQ(bytes, std::string("LMW1\x01\x02\x03\x04\xFE\xFF\xFF\xFF\x02\x00" "ab", 16));
}

TEST(WakeMessage, NameTooLongIsNotEncoded) {
  EXPECT_TRUE(message(std::string(kMaxWakeNameBytes + 1, 'n'), 1, 2).empty());
}

TEST(WakeMessage, EveryCutOfAMessageIsIncomplete) {
  const std::string bytes = message("a marker", 5, 6);
  WakeMessage out;
  // Starts at no bytes at all and stops one short of the whole, so cuts inside the header and
  // inside the name are both tried.
  for (std::size_t n = 0; n < bytes.size(); ++n)
    EXPECT_EQ(DecodeWakeMessage(bytes.substr(0, n), &out), WakeDecode::Incomplete) << n;
}

TEST(WakeMessage, GarbageExcessAndOversizeAreInvalid) {
  const std::string valid = message("x", 1, 2);
  std::string tooLong = message("", 0, 0);
  // Bytes 12 and 13 hold the name's length, low byte first. No name follows, so the length alone
  // must give Invalid, not Incomplete.
  tooLong[12] = static_cast<char>((kMaxWakeNameBytes + 1) & 0xFF);
  tooLong[13] = static_cast<char>((kMaxWakeNameBytes + 1) >> 8);
  std::string largest = message("", 0, 0);
  // Announces 65535 bytes; the 70000 appended below more than cover them, so the refusal can't
  // come from missing data.
  largest[12] = largest[13] = '\xFF';
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a request of another protocol", "GET / HTTP/1.0\r\n\r\n"},
      {"a wrong first byte", "X"},
      {"a wrong last byte of the magic", "LMW2"},
      {"a valid message and one byte more", valid + "!"},
      {"two messages", valid + valid},
      {"a name longer than allowed", tooLong},
      {"the largest length there is", largest + std::string(70000, 'n')},
      {"zeros", std::string(64, '\0')},
  };
  for (const auto& c : cases) {
    // Filled beforehand, so a decoder that stores the name before refusing the message is caught.
    WakeMessage out{"untouched", 9, 9};
    EXPECT_EQ(DecodeWakeMessage(c.bytes, &out), WakeDecode::Invalid) << c.what;
    EXPECT_EQ(out.name, "untouched") << c.what;
  }
}

}  // namespace
}  // namespace lumbra::linuxp
