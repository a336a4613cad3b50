/*
 * Passes port accesses on to the emulated speaker and logs them with their time; the questions
 * about writes and tones are answered from that log.
 */
#include "platform/sim/sim_ports.h"

#include "platform/core/user/windows.h"

namespace lumbra::sim {

BYTE SimPorts::read(WORD port) {
  BYTE value = speaker.read(port);
  log.push_back(Access{false, port, value, NowMs()});
  return value;
}

void SimPorts::write(WORD port, BYTE value) {
  // The clock is read once, so the log and the speaker get the same time for this write.
  std::uint64_t now = NowMs();
  log.push_back(Access{true, port, value, now});
  speaker.write(port, value, now);
}

void SimPorts::SetControl(BYTE value) { speaker.setControl(value, NowMs()); }

std::vector<SimPorts::Access> SimPorts::Writes() const {
  std::vector<Access> out;
  for (const auto& a : log)
    if (a.write) out.push_back(a);
  return out;
}

// Clear empties the log, so tones begun before it no longer show up here.
std::vector<std::uint64_t> SimPorts::ToneStarts() const {
  // Counter 2, low then high byte, square wave, binary.
  constexpr BYTE kCounter2SquareWave = 0xB6;
  std::vector<std::uint64_t> starts;
  for (const auto& a : log)
    if (a.write && a.port == kPitCommandPort && a.value == kCounter2SquareWave) starts.push_back(a.ms);
  return starts;
}

}  // namespace lumbra::sim
