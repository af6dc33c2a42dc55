// A small X11 tool for the end-to-end tests: closes a window as a user would (WM_DELETE_WINDOW),
// watches the display for top-level windows being mapped, minimizes a window the way a window manager
// does, puts another program's window in front, and tells the stacking order, which xdotool cannot do.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage() {
  std::fputs("usage: x11-probe close <window-id> | watch-maps | iconify <window-id> | cover | stacking\n", stderr);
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
  } else if (std::strcmp(argv[1], "iconify") == 0 && argc == 3) {
    code = iconify(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  } else if (std::strcmp(argv[1], "cover") == 0 && argc == 2) {
    code = cover(display);
  } else if (std::strcmp(argv[1], "stacking") == 0 && argc == 2) {
    code = stacking(display);
  } else {
    code = usage();
  }
  XCloseDisplay(display);
  return code;
}
