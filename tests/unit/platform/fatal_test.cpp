// The fatal stop: its text, its exit code, and its trap on worker threads.
#include <gtest/gtest.h>

#include "fatal_trap.hpp"
#include "platform/fatal.hpp"

namespace {

TEST(FatalText, IsTheMessageThenTheProjectRelativeSourceLocationOnALineOfItsOwn) {
  // The source location is captured on the very next line, so these two lines must stay adjacent.
  const int line = __LINE__ + 1;
  const auto where = std::source_location::current();
  EXPECT_EQ(platform::fatal_text("invalid game url: EmptyHost", where),
            "invalid game url: EmptyHost\n  at tests/unit/platform/fatal_test.cpp:" + std::to_string(line) + "\n");
}

TEST(FatalDeathTest, WritesToStandardErrorAndExitsWith101) {
  EXPECT_EXIT(platform::fatal("invalid game url: InvalidPort"), ::testing::ExitedWithCode(101),
              "^invalid game url: InvalidPort\n  at tests/unit/platform/fatal_test.cpp:[0-9]+\n$");
}

// Exit code 42 proves that control came back from the trap: an untrapped stop would exit with 101,
// and a wrong outcome gives 1. The message is still written to standard error.
TEST(FatalDeathTest, OnATrappedThreadEndsOnlyTheWorkAndReportsIt) {
  EXPECT_EXIT(
      {
        const auto outcome = platform::detail::run_trapping_fatal([] { platform::fatal("constructor failed"); });
        std::exit(outcome == platform::ThreadOutcome::fatal_stop ? 42 : 1);
      },
      ::testing::ExitedWithCode(42), "^constructor failed\n  at ");
  // Work that returns normally needs no child process, so this check runs in the test's own.
  EXPECT_EQ(platform::detail::run_trapping_fatal([] {}), platform::ThreadOutcome::finished);
}

}  // namespace
