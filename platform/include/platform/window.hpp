// Top-level windows that hold one web view each, found again only by their label. Requests on a
// window run at once on the event-loop thread and are queued to it from any other thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.hpp"
#include "platform/result.hpp"

namespace platform {

class Webview;

// What a web view shows: an address outside the application, or a path under the local origin.
struct WebviewUrl {
  enum class Kind { external, app };
  Kind kind = Kind::app;
  std::string address;  // external: the serialised URL; app: a path such as "index.html"

  static WebviewUrl external(std::string serialised) { return {Kind::external, std::move(serialised)}; }
  static WebviewUrl app(std::string path) { return {Kind::app, std::move(path)}; }
};

struct LogicalSize {
  double width = 0;
  double height = 0;
};

// The description of a new top-level window; everything not set keeps the platform's default:
// resizable, minimizable, maximizable, closable, decorated, opaque, shown and focused when created,
// not maximized, not full screen, listed in the task bar, placed by the operating system.
class WindowDescription {
 public:
  WindowDescription(App app, std::string label, WebviewUrl url);

  WindowDescription& title(std::string title);
  WindowDescription& inner_size(double width, double height);
  WindowDescription& min_inner_size(double width, double height);

  // Creates the window and its web view and registers both under the label. The web view has begun
  // loading when this returns; the window stays open after the handle is dropped.
  Result<Window> build();

  struct Settings {
    std::string label;
    WebviewUrl url;
    std::string title;
    LogicalSize inner_size{800, 600};
    std::optional<LogicalSize> min_inner_size;
    std::optional<LogicalSize> max_inner_size;
    bool resizable = true;
    bool visible = true;
    bool focused = true;
    bool maximized = false;
  };
  const Settings& settings() const { return settings_; }

 private:
  App app_;
  Settings settings_;
};

class Window {
 public:
  Window(App app, std::string label) : app_(app), label_(std::move(label)) {}
  const std::string& label() const { return label_; }

  Status show() const;
  Status hide() const;
  Status set_focus() const;
  Status minimize() const;
  Status maximize() const;
  // Queries read the native window directly: call them on the event-loop thread.
  Result<std::string> title() const;
  Result<bool> is_visible() const;
  // The web views the window holds (in this platform one, bearing the window's label).
  std::vector<Webview> webviews() const;

  App app() const { return app_; }

 private:
  App app_;
  std::string label_;
};

class Webview {
 public:
  Webview(App app, std::string label, std::string window_label)
      : app_(app), label_(std::move(label)), window_label_(std::move(window_label)) {}
  const std::string& label() const { return label_; }
  Window window() const { return Window(app_, window_label_); }

 private:
  App app_;
  std::string label_;
  std::string window_label_;
};

}  // namespace platform
