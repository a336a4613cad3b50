// Tells the tones in square-wave samples apart: each tone's pitch from the
// lengths of its half-periods, its length from the samples it covers.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumbra::testing_tones {

struct Tone {
  double hz;
  double ms;
};

inline std::vector<Tone> TonesIn(const std::vector<std::int16_t>& s, unsigned rate) {
  // Half-periods: runs of one sign. A tone ends at silence or where the
  // half-period changes length for good.
  struct Run {
    std::size_t length;
    bool afterSilence;
  };
  std::vector<Run> runs;
  bool silence = true;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == 0) {
      silence = true;
      continue;
    }
    if (silence || (s[i] > 0) != (s[i - 1] > 0))
      runs.push_back({1, silence});
    else
      ++runs.back().length;
    silence = false;
  }
  auto differs = [](std::size_t a, std::size_t b) { return std::abs(double(a) - double(b)) > 0.15 * double(b); };
  std::vector<std::vector<std::size_t>> tones;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    bool starts = runs[i].afterSilence || (differs(runs[i].length, runs[i - 1].length) && i + 1 < runs.size() &&
                                           differs(runs[i + 1].length, runs[i - 1].length));
    if (starts) tones.emplace_back();
    tones.back().push_back(runs[i].length);
  }
  std::vector<Tone> out;
  for (const auto& t : tones) {
    std::size_t all = 0, inner = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      all += t[i];
      if (i > 0 && i + 1 < t.size()) inner += t[i];  // the edges may be cut
    }
    double hz = t.size() > 2 ? double(rate) * double(t.size() - 2) / (2.0 * double(inner)) : 0.0;
    out.push_back({hz, 1000.0 * double(all) / rate});
  }
  return out;
}

}  // namespace lumbra::testing_tones
