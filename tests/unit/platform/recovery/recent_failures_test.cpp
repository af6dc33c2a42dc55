#include "recovery/recent_failures.hpp"
#include "recovery/page_restarts.hpp"

#include <gtest/gtest.h>

namespace platform::detail {
namespace {

using namespace std::chrono_literals;
using Clock = RecentFailures::Clock;

TEST(RecentFailures, ThreeRecoveriesAMinuteThenNoFourth) {
  RecentFailures failures(3, 60s);
  const Clock::time_point start{};
  // (seconds after the start, may it be recovered from)
  const struct {
    int at;
    bool recovered;
  } steps[] = {
      {0, true}, {10, true}, {59, true},
      {59, false},  // the fourth within a minute of the first
      {60, true},   // the first has left the minute
      {61, false},  // 10, 59 and 60 are within the minute
      {70, true},   // 10 has left it
      {200, true}, {200, true}, {200, true}, {200, false},  // a fresh minute
  };
  for (const auto& step : steps) {
    EXPECT_EQ(failures.recover_at(start + std::chrono::seconds(step.at)), step.recovered) << "at " << step.at << " s";
  }
}

TEST(RecentFailures, AFailureThatIsNotRecoveredFromDoesNotCount) {
  RecentFailures failures(1, 60s);
  const Clock::time_point start{};
  EXPECT_TRUE(failures.recover_at(start));
  EXPECT_FALSE(failures.recover_at(start + 30s));
  EXPECT_FALSE(failures.recover_at(start + 59s));
  EXPECT_TRUE(failures.recover_at(start + 60s)) << "only the recovery at 0 s counted";
}

// Both backends start an ended page again once within 30 s; the next end within them shows the stopped page.
TEST(PageRestarts, OnceWithinThirtySeconds) {
  RecentFailures restarts = page_restarts();
  const Clock::time_point start{};
  EXPECT_TRUE(restarts.recover_at(start));
  EXPECT_FALSE(restarts.recover_at(start + 29s));
  EXPECT_TRUE(restarts.recover_at(start + 30s));
}

}  // namespace
}  // namespace platform::detail
