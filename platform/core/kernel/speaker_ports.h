// The PC speaker as programs reach it through the I/O ports: channel 2 of
// the 8254 interval timer (its count at 0x42, its commands at 0x43, counting
// at kPitClockHz) and the speaker's bits of the system control port (0x61).
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"

namespace lumbra {

constexpr WORD kPitCounter2Port = 0x42;
constexpr WORD kPitCommandPort = 0x43;
constexpr WORD kSystemControlPort = 0x61;
constexpr std::uint32_t kPitClockHz = 1193181;

// The speaker's bits of the system control port: the gate lets timer
// channel 2 count, the data bit connects its output to the speaker. With
// both set the tone sounds.
constexpr BYTE kSpeakerGateBit = 0x01;
constexpr BYTE kSpeakerDataBit = 0x02;
constexpr BYTE kSpeakerOnBits = kSpeakerGateBit | kSpeakerDataBit;

}  // namespace lumbra
