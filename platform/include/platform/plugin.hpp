// Plug-ins extend the application: initialised in the order they were added while the application is
// built, told of every run event, and asked about every top-level navigation.
#pragma once

#include <string_view>

#include "platform/result.hpp"

namespace platform {

class App;
struct RunEvent;

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Runs while the application is built: after the event loop exists, before it runs.
  virtual Status initialize(App& app) = 0;
  virtual void on_event(App& app, const RunEvent& event) {
    (void)app;
    (void)event;
  }
  // Asked for every navigation of a top-level document; false cancels it.
  virtual bool on_navigation(std::string_view url) {
    (void)url;
    return true;
  }
};

}  // namespace platform
