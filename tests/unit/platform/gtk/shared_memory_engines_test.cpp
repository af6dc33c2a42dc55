// Shared memory for isolated pages is used only on the engine series it was checked on.
#include "web_view/shared_memory_engines.hpp"

#include <gtest/gtest.h>

namespace platform::gtk {
namespace {

struct EngineCase {
  unsigned major, minor, micro;
  bool checked;
};

class SharedMemoryEnginesTest : public testing::TestWithParam<EngineCase> {};

TEST_P(SharedMemoryEnginesTest, OnlyTheCheckedSeries) {
  const EngineCase& engine = GetParam();
  EXPECT_EQ(shared_memory_checked_on(engine.major, engine.minor, engine.micro), engine.checked)
      << engine.major << "." << engine.minor << "." << engine.micro;
}

INSTANTIATE_TEST_SUITE_P(Versions, SharedMemoryEnginesTest,
                         testing::Values(EngineCase{2, 50, 0, true}, EngineCase{2, 50, 6, true},
                                         EngineCase{2, 50, 12, true},
                                         // the series before and after, and a development release
                                         EngineCase{2, 48, 6, false}, EngineCase{2, 49, 90, false},
                                         EngineCase{2, 51, 1, false}, EngineCase{2, 52, 0, false},
                                         // another major version with the same minor number
                                         EngineCase{3, 50, 6, false}, EngineCase{1, 50, 6, false}));

}  // namespace
}  // namespace platform::gtk
