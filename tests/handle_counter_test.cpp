// Handle counters: each counts in its own range and never leaves it, even
// when it runs to its end.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/handle_counter.h"

namespace lumbra {
namespace {

std::vector<HANDLE> take(HandleCounter& counter, int count) {
  std::vector<HANDLE> out;
  for (int i = 0; i < count; ++i) out.push_back(counter.Take());
  return out;
}

TEST(HandleCounter, CountsFromItsFirstValueByTheStepAndBeginsAgainAtItsEnd) {
  struct Case {
    const char* name;
    HANDLE first;
    HANDLE end;
    std::vector<HANDLE> taken;
  };
  const Case cases[] = {
      {"no end", 0x1000, HandleCounter::kNoEnd, {0x1000, 0x1004, 0x1008, 0x100C}},
      {"an end", 0x1000, 0x100C, {0x1000, 0x1004, 0x1008, 0x1000}},
      {"the type's range runs out",
       0xFFFFFFF0u,
       HandleCounter::kNoEnd,
       {0xFFFFFFF0u, 0xFFFFFFF4u, 0xFFFFFFF8u, 0xFFFFFFFCu, 0xFFFFFFF0u}},
  };
  for (const Case& c : cases) {
    HandleCounter counter(c.first, c.end);
    EXPECT_EQ(take(counter, static_cast<int>(c.taken.size())), c.taken) << c.name;
  }
}

}  // namespace
}  // namespace lumbra
