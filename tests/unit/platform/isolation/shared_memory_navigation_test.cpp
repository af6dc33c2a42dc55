// Which web processes of a view may share memory, and the one reload of a page that met shared
// memory without cross-origin isolation, as sequences of the view's events.
#include "isolation/shared_memory_navigation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::detail {
namespace {

// One step of a view's life, and what is expected right after it.
enum class Event { started, ended, not_isolated };

struct Step {
  Event event;
  bool may_share;           // a process launched now may be told to share memory
  bool reload_under_way;    // no process launched now may share, whatever other views do
  bool reloads = false;     // for not_isolated: the view ends the process and reloads
};

struct Story {
  std::string name;
  std::vector<Step> steps;
};

void PrintTo(const Story& story, std::ostream* out) { *out << story.name; }

class SharedMemoryNavigationTest : public testing::TestWithParam<Story> {};

TEST_P(SharedMemoryNavigationTest, Story) {
  SharedMemoryNavigation navigation;
  EXPECT_FALSE(navigation.launch_may_share()) << "before any load";
  int index = 0;
  for (const Step& step : GetParam().steps) {
    bool reloads = false;
    switch (step.event) {
      case Event::started: navigation.load_started(); break;
      case Event::ended: navigation.load_ended(); break;
      case Event::not_isolated: reloads = navigation.reload_for_window_not_isolated(); break;
    }
    EXPECT_EQ(navigation.launch_may_share(), step.may_share) << "step " << index;
    EXPECT_EQ(navigation.reload_under_way(), step.reload_under_way) << "step " << index;
    if (step.event == Event::not_isolated) {
      EXPECT_EQ(reloads, step.reloads) << "step " << index;
    }
    ++index;
  }
}

using E = Event;

INSTANTIATE_TEST_SUITE_P(
    Views, SharedMemoryNavigationTest,
    testing::Values(
        Story{"a_navigation_may_share_until_it_ends", {{E::started, true, false}, {E::ended, false, false}}},
        Story{"a_page_not_isolated_is_reloaded_without_sharing",
              {{E::started, true, false},
               {E::ended, false, false},
               {E::not_isolated, false, true, true},
               // the reload starts and runs: nothing launched meanwhile shares memory
               {E::started, false, true},
               {E::ended, false, false}}},
        Story{"the_reload_does_not_loop",
              {{E::started, true, false},
               {E::not_isolated, false, true, true},
               {E::started, false, true},
               {E::not_isolated, false, true, false},
               {E::ended, false, false},
               {E::not_isolated, false, false, false}}},
        Story{"a_later_navigation_may_share_and_be_reloaded_again",
              {{E::started, true, false},
               {E::not_isolated, false, true, true},
               {E::started, false, true},
               {E::ended, false, false},
               {E::started, true, false},
               {E::not_isolated, false, true, true}}},
        Story{"a_navigation_replacing_the_asked_reload_is_the_reload",
              // the reload asked for is the next load that starts, whatever it is
              {{E::not_isolated, false, true, true}, {E::started, false, true}, {E::started, true, false}}}),
    [](const testing::TestParamInfo<Story>& info) { return info.param.name; });

}  // namespace
}  // namespace platform::detail
