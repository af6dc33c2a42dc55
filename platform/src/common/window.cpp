// Window descriptions and the requests on a window, which all go through the window-request path.
#include "platform/window.hpp"

#include "app_state.hpp"
#include "url/url.hpp"

namespace platform {

WindowDescription::WindowDescription(App app, std::string label, WebviewUrl url) : app_(app) {
  settings_.label = std::move(label);
  settings_.url = std::move(url);
}

// The setters only change the stored settings and return the description for chaining; they reach
// a native window when build() copies them.
WindowDescription& WindowDescription::title(std::string title) {
  settings_.title = std::move(title);
  return *this;
}
WindowDescription& WindowDescription::inner_size(double width, double height) {
  settings_.inner_size = {width, height};
  return *this;
}
WindowDescription& WindowDescription::min_inner_size(double width, double height) {
  settings_.min_inner_size = LogicalSize{width, height};
  return *this;
}

namespace {

// The address the web view navigates to, or the reason the description's address is refused.
Result<std::string> navigation_address(const WebviewUrl& url) {
  // An app address skips the parser and is placed under the local origin, so "/index.html" and
  // "index.html" give the same address.
  if (url.kind == WebviewUrl::Kind::app) return detail::local_origin_address(url.address);
  const url::ParseResult parsed = url::parse(url.address);
  if (!parsed) return Error("invalid window url: " + std::string(url::name(parsed.error())));
  if (parsed.value().scheme() == "data") return Error("invalid window url: data URLs are not supported");
  // The parser's normalised form is passed on, not the text as it was given.
  return std::string(parsed.value().href());
}

}  // namespace

// Goes from the cheap checks to the address, then the native window, then its registration under
// the label; the first failure ends it with that step's error.
Result<Window> WindowDescription::build() {
  AppState& state = app_.state();
  if (!state.backend().on_loop_thread()) return Error("windows can only be built on the event-loop thread");
  // Window handles find their native window by label alone, so a label may stand for one window at
  // a time.
  if (state.has_window(settings_.label)) {
    return Error("a window with the label `" + settings_.label + "` already exists");
  }
  Result<std::string> address = navigation_address(settings_.url);
  if (!address) return address.error();

  detail::NativeWindowSpec spec;
  // A copy, so the description keeps its settings after the build.
  spec.settings = settings_;
  spec.address = std::move(address.value());
  const auto& icon = state.context().default_window_icon;
  // Points into the application's context instead of copying the icon; null when there is no
  // default icon.
  spec.icon = icon ? &*icon : nullptr;

  // The application state is also the event receiver handed to the new window.
  Result<std::unique_ptr<detail::NativeWindow>> native = state.backend().create_window(spec, state);
  if (!native) return native.error();
  // Ownership of the native window passes on here; a handle is returned only once the state has
  // accepted it.
  if (Status added = state.add_window(settings_.label, std::move(native.value())); !added) return added.error();
  return Window(app_, settings_.label);
}

// Like the four requests below, names the window by its label and passes the action as a callback,
// so the handle itself never keeps a native pointer.
Status Window::show() const {
  return app_.state().request(label_, [](detail::NativeWindow& w) { return w.show(); });
}
Status Window::hide() const {
  return app_.state().request(label_, [](detail::NativeWindow& w) { return w.hide(); });
}
Status Window::set_focus() const {
  return app_.state().request(label_, [](detail::NativeWindow& w) { return w.set_focus(); });
}
Status Window::minimize() const {
  return app_.state().request(label_, [](detail::NativeWindow& w) { return w.minimize(); });
}
Status Window::maximize() const {
  return app_.state().request(label_, [](detail::NativeWindow& w) { return w.maximize(); });
}

// Looks the window up anew at each call, so a handle that outlives its window gets an error here.
Result<std::string> Window::title() const {
  detail::NativeWindow* window = app_.state().find_window(label_);
  if (!window) return Error("the window `" + label_ + "` no longer exists");
  return window->title();
}

Result<bool> Window::is_visible() const {
  detail::NativeWindow* window = app_.state().find_window(label_);
  if (!window) return Error("the window `" + label_ + "` no longer exists");
  return window->is_visible();
}

// A window that is gone gives an empty list, not an error. Otherwise there is one web view, which
// carries the window's own label.
std::vector<Webview> Window::webviews() const {
  if (!app_.state().has_window(label_)) return {};
  return {Webview(app_, label_, label_)};
}

}  // namespace platform
