// The fatal stop: its text, its exit code, and its trap on worker threads.
#include <gtest/gtest.h>

#include "fatal_trap.hpp"
#include "platform/fatal.hpp"

namespace {

TEST(FatalText, IsTheMessageThenTheSourceLocation) {
  const auto where = std::source_location::current();
  const std::string expected =
      "invalid game url: EmptyHost\n  at " + std::string(where.file_name()) + ":" + std::to_string(where.line()) + "\n";
  EXPECT_EQ(platform::fatal_text("invalid game url: EmptyHost", where), expected);
}

TEST(FatalText, NamesTheSourceFileRelativeToTheProject) {
  const std::string text = platform::fatal_text("x", std::source_location::current());
  EXPECT_NE(text.find("  at tests/unit/platform/fatal_test.cpp:"), std::string::npos) << text;
}

TEST(FatalDeathTest, WritesToStandardErrorAndExitsWith101) {
  EXPECT_EXIT(platform::fatal("invalid game url: InvalidPort"), ::testing::ExitedWithCode(101),
              "^invalid game url: InvalidPort\n  at tests/unit/platform/fatal_test.cpp:[0-9]+\n$");
}

TEST(FatalDeathTest, OnATrappedThreadEndsOnlyTheWorkAndReportsIt) {
  EXPECT_EXIT(
      {
        const auto outcome = platform::detail::run_trapping_fatal([] { platform::fatal("constructor failed"); });
        std::exit(outcome == platform::ThreadOutcome::fatal_stop ? 42 : 1);
      },
      ::testing::ExitedWithCode(42), "^constructor failed\n  at ");
  EXPECT_EQ(platform::detail::run_trapping_fatal([] {}), platform::ThreadOutcome::finished);
}

}  // namespace
