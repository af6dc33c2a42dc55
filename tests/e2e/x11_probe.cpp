// A small X11 tool for the end-to-end tests: closes a window as a user would (WM_DELETE_WINDOW),
// watches the display for top-level windows being mapped, minimizes a window the way a window manager
// does, puts another program's window in front, tells the stacking order, which xdotool cannot do, and
// reads the startup notification messages programs send to the root window.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int usage() {
  std::fputs("usage: x11-probe close <window-id> | watch-maps | iconify <window-id> | cover | stacking | watch-startup\n",
             stderr);
  return 2;
}

// Sends the window manager's close request, as a title bar's close button makes a window manager do.
int close_window(Display* display, Window window) {
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Atom* supported = nullptr;
  int count = 0;
  bool accepts = false;
  if (XGetWMProtocols(display, window, &supported, &count) != 0) {
    for (int i = 0; i < count; ++i) accepts = accepts || supported[i] == delete_window;
    XFree(supported);
  }
  if (!accepts) {
    std::fprintf(stderr, "window 0x%lx does not take part in WM_DELETE_WINDOW\n", window);
    return 1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(delete_window);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

std::string window_name(Display* display, Window window) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return {};
  std::string text(name);
  XFree(name);
  return text;
}

// Prints "ready", then one line "mapped 0x<id> <name>" for every child of the root window that is
// mapped, until standard input closes.
int watch_maps(Display* display) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  std::puts("ready");
  std::fflush(stdout);
  pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify || event.xmap.event != DefaultRootWindow(display)) continue;
      std::printf("mapped 0x%lx %s\n", event.xmap.window, window_name(display, event.xmap.window).c_str());
      std::fflush(stdout);
    }
    if (poll(watched, 2, -1) < 0) return 1;
    if ((watched[1].revents & (POLLIN | POLLHUP)) != 0) {
      char buffer[64];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) return 0;
    }
  }
}

// Prints "ready", then one line "startup <message>" for every startup notification message sent to
// the root window (_NET_STARTUP_INFO_BEGIN and the _NET_STARTUP_INFO pieces that follow it, 20 bytes
// each, from one sender window, up to the terminating 0 byte), until standard input closes.
int watch_startup(Display* display) {
  const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
  const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
  XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
  XSync(display, False);
  std::puts("ready");
  std::fflush(stdout);
  std::map<Window, std::string> partial;
  pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != ClientMessage || event.xclient.format != 8) continue;
      const Atom type = event.xclient.message_type;
      if (type != begin && type != more) continue;
      std::string& text = partial[event.xclient.window];
      if (type == begin) text.clear();
      const char* bytes = event.xclient.data.b;
      const std::size_t length = strnlen(bytes, 20);
      text.append(bytes, length);
      if (length < 20) {
        std::printf("startup %s\n", text.c_str());
        std::fflush(stdout);
        partial.erase(event.xclient.window);
      }
    }
    if (poll(watched, 2, -1) < 0) return 1;
    if ((watched[1].revents & (POLLIN | POLLHUP)) != 0) {
      char buffer[64];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) return 0;
    }
  }
}

// What an ICCCM window manager does when the user minimizes a window: WM_STATE becomes IconicState
// and the window is unmapped (GTK then reports the window as iconified).
int iconify(Display* display, Window window) {
  Atom wm_state = XInternAtom(display, "WM_STATE", False);
  long state[2] = {IconicState, None};
  XChangeProperty(display, window, wm_state, wm_state, 32, PropModeReplace, reinterpret_cast<unsigned char*>(state), 2);
  XUnmapWindow(display, window);
  XSync(display, False);
  return 0;
}

// A screen-filling window of another program, raised and given the input focus; prints
// "ready 0x<id>" and stays until standard input closes.
int cover(Display* display) {
  const int screen = DefaultScreen(display);
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                      static_cast<unsigned>(DisplayWidth(display, screen)),
                                      static_cast<unsigned>(DisplayHeight(display, screen)), 0,
                                      BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, "Cover");
  XSelectInput(display, window, StructureNotifyMask);
  XMapRaised(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  std::printf("ready 0x%lx\n", window);
  std::fflush(stdout);
  char buffer[64];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  return 0;
}

// The root's mapped children from the bottom of the stack to the top, one id a line.
int stacking(Display* display) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 1;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable) {
      std::printf("0x%lx\n", children[i]);
    }
  }
  if (children != nullptr) XFree(children);
  return 0;
}

// One drag from a source window of ours onto `target`, at `x`, `y` inside it. The data is offered in
// `types` (a file manager offers a URI list, an editor plain text); every request for it gets `data`.
// Prints one line per status the target answers ("status accept=1 action=XdndActionCopy") and, after
// the drop, "finished accept=<0|1> action=<name>" (or "finished none" when the target never answers);
// "left" when it leaves instead.
class XdndDrag {
 public:
  XdndDrag(Display* display, Window target, std::vector<std::string> types, std::string data)
      : display_(display), target_(target), data_(std::move(data)) {
    for (const std::string& type : types) types_.push_back(atom(type.c_str()));
    source_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, source_, PropertyChangeMask);
    time_ = server_time();
    XSetSelectionOwner(display, atom("XdndSelection"), source_, time_);
  }
  ~XdndDrag() { XDestroyWindow(display_, source_); }

  // `drop`: false leaves the window instead of dropping, as a user who changes their mind does.
  int run(int x, int y, bool drop) {
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    XTranslateCoordinates(display_, target_, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
    send("XdndEnter", {static_cast<long>(source_), 5L << 24, type(0), type(1), type(2)});
    // A few positions, moving a little, as a pointer does; each waits for its status.
    for (int step = 0; step < 4; ++step) {
      send("XdndPosition", {static_cast<long>(source_), 0, ((root_x + step) << 16) | (root_y + step),
                            static_cast<long>(time_), static_cast<long>(atom("XdndActionCopy"))});
      if (!wait_for("XdndStatus")) {
        std::puts("status none");
      } else {
        std::printf("status accept=%ld action=%s\n", last_.data.l[1] & 1, name(last_.data.l[4]).c_str());
      }
      std::fflush(stdout);
    }
    if (!drop) {
      send("XdndLeave", {static_cast<long>(source_), 0, 0, 0, 0});
      XSync(display_, False);
      std::puts("left");
      return 0;
    }
    send("XdndDrop", {static_cast<long>(source_), 0, static_cast<long>(time_), 0, 0});
    if (!wait_for("XdndFinished")) {
      std::puts("finished none");
    } else {
      std::printf("finished accept=%ld action=%s\n", last_.data.l[1] & 1, name(last_.data.l[2]).c_str());
    }
    std::fflush(stdout);
    return 0;
  }

 private:
  Atom atom(const char* text) { return XInternAtom(display_, text, False); }
  long type(std::size_t i) const { return i < types_.size() ? static_cast<long>(types_[i]) : 0L; }

  std::string name(long value) {
    if (value == 0) return "none";
    char* text = XGetAtomName(display_, static_cast<Atom>(value));
    std::string copy = text != nullptr ? text : "?";
    if (text != nullptr) XFree(text);
    return copy;
  }

  // A timestamp from the server: the time of a property change on our own window.
  Time server_time() {
    const Atom stamp = atom("_X11_PROBE_TIME");
    XChangeProperty(display_, source_, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display_, source_, PropertyChangeMask, &event);
    return event.xproperty.time;
  }

  void send(const char* message, std::initializer_list<long> values) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target_;
    event.xclient.message_type = atom(message);
    event.xclient.format = 32;
    int i = 0;
    for (long value : values) event.xclient.data.l[i++] = value;
    XSendEvent(display_, target_, False, NoEventMask, &event);
    XFlush(display_);
  }

  void answer(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    const Atom property = request.property != None ? request.property : request.target;
    if (request.target == atom("TARGETS")) {
      std::vector<Atom> targets = types_;
      targets.push_back(atom("TARGETS"));
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets.data()), static_cast<int>(targets.size()));
      reply.xselection.property = property;
    } else {
      for (Atom offered : types_) {
        if (offered != request.target) continue;
        XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data_.data()), static_cast<int>(data_.size()));
        reply.xselection.property = property;
      }
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    XFlush(display_);
  }

  // Serves requests for the data until the target sends `message`, for at most five seconds.
  bool wait_for(const char* message) {
    const Atom wanted = atom(message);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    pollfd connection = {ConnectionNumber(display_), POLLIN, 0};
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == SelectionRequest) answer(event.xselectionrequest);
        if (event.type == ClientMessage && event.xclient.message_type == wanted) {
          last_ = event.xclient;
          return true;
        }
      }
      poll(&connection, 1, 100);
    }
    return false;
  }

  Display* display_;
  Window target_;
  Window source_ = 0;
  Time time_ = CurrentTime;
  std::vector<Atom> types_;
  std::string data_;
  XClientMessageEvent last_{};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("cannot open the display named by DISPLAY\n", stderr);
    return 1;
  }
  int code = 0;
  if (std::strcmp(argv[1], "close") == 0 && argc == 3) {
    code = close_window(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  } else if (std::strcmp(argv[1], "watch-maps") == 0 && argc == 2) {
    code = watch_maps(display);
  } else if (std::strcmp(argv[1], "drag") == 0 && (argc == 7 || (argc == 8 && std::strcmp(argv[7], "leave") == 0))) {
    const bool files = std::strcmp(argv[5], "files") == 0;
    std::vector<std::string> types = files ? std::vector<std::string>{"text/uri-list"}
                                           : std::vector<std::string>{"text/plain;charset=utf-8", "UTF8_STRING",
                                                                      "text/plain"};
    XdndDrag drag(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), types, argv[6]);
    code = drag.run(std::atoi(argv[3]), std::atoi(argv[4]), argc == 7);
  } else if (std::strcmp(argv[1], "iconify") == 0 && argc == 3) {
    code = iconify(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  } else if (std::strcmp(argv[1], "cover") == 0 && argc == 2) {
    code = cover(display);
  } else if (std::strcmp(argv[1], "stacking") == 0 && argc == 2) {
    code = stacking(display);
  } else if (std::strcmp(argv[1], "watch-startup") == 0 && argc == 2) {
    code = watch_startup(display);
  } else {
    code = usage();
  }
  XCloseDisplay(display);
  return code;
}
