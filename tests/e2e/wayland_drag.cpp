// A small Wayland client for the end-to-end tests: a window of another program from which the player
// drags data of one type: a file list (text/uri-list), as from a file manager, or text
// (text/plain;charset=utf-8), as from an editor. It shows a 200 x 200 window titled
// "Drag source", prints "ready" once the compositor has shown it, "at <x> <y>" whenever the pointer
// enters or moves in it (surface coordinates) and "left" when it leaves, starts the drag when a pointer button is pressed in it, and
// then prints what the compositor tells the drag's source: "target <mime type or none>",
// "action <copy|move|ask|none>", "dropped", "finished" and "cancelled". It ends after "finished" or
// "cancelled", or when standard input closes.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "xdg-shell-client-protocol.h"

namespace {

constexpr int side = 200;  // logical pixels, at scale 1

// The state the listeners share. main passes the address of its one Client to each listener:
// on_global fills in the bound objects, on_button creates the drag's source, and on_cancelled or
// on_finished sets done, which ends main's loop. The object lives on main's stack, so events must
// not be dispatched after main has left its loop.
struct Client {
  std::string mime_type;
  std::string offered;  // sent when the target asks for it
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  wl_data_device_manager* data_manager = nullptr;
  xdg_wm_base* wm_base = nullptr;
  wl_surface* surface = nullptr;
  wl_data_device* data_device = nullptr;
  // Null until the first press and never reset, so it also records that the drag has been started.
  wl_data_source* source = nullptr;
  bool configured = false;
  bool done = false;
};

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Flushes after each line because stdout is fully buffered when it is a pipe: a test waiting for
// "ready" would otherwise see nothing until the buffer filled or the program ended.
void say(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  std::putchar('\n');
  std::fflush(stdout);
}

// Called once for each global the compositor announces. Interfaces not matched here are skipped;
// main checks afterwards that all five were bound.
void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto& client = *static_cast<Client*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    client.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    client.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
    client.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 5));
  } else if (std::strcmp(interface, wl_data_device_manager_interface.name) == 0 && version >= 3) {
    // Drag actions and the drop, finished and action events exist from version 3. An older manager
    // is left null, so main gives up with exit code 1.
    client.data_manager =
        static_cast<wl_data_device_manager*>(wl_registry_bind(registry, name, &wl_data_device_manager_interface, 3));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    client.wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  }
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registry_listener{on_global, on_global_remove};

void on_ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wm_base_listener{on_ping};

// A grey square in shared memory.
wl_buffer* make_buffer(wl_shm* shm) {
  // XRGB8888 takes 4 bytes a pixel: a row is 200 * 4 = 800 bytes and the whole buffer 800 * 200 =
  // 160000.
  const int stride = side * 4;
  const int size = stride * side;
  const int fd = memfd_create("drag-source", MFD_CLOEXEC);
  // A new memfd is empty. It must get its full size before the memset below, since touching mapped
  // pages past the end of the file raises SIGBUS.
  if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
  void* pixels = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) return nullptr;
  std::memset(pixels, 0x80, static_cast<size_t>(size));
  munmap(pixels, static_cast<size_t>(size));
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, side, side, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when the
  // create request was queued, so both can be given up here.
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

void on_surface_configure(void* data, xdg_surface* surface, uint32_t serial) {
  auto& client = *static_cast<Client*>(data);
  // The acknowledgement has to come before the commit below: attaching a buffer to an xdg_surface
  // that has not been configured is a protocol error.
  xdg_surface_ack_configure(surface, serial);
  // Later configure events are only acknowledged, so the window keeps its size and "ready" is
  // printed once.
  if (client.configured) return;
  client.configured = true;
  wl_surface_attach(client.surface, make_buffer(client.shm), 0, 0);
  wl_surface_damage(client.surface, 0, 0, side, side);
  wl_surface_commit(client.surface);
  say("ready");
}
const xdg_surface_listener surface_listener{on_surface_configure};

// The suggested size is ignored; the window stays at side x side.
void on_toplevel_configure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void on_toplevel_close(void*, xdg_toplevel*) {}
// Bound at version 1: the later events never come.
const xdg_toplevel_listener toplevel_listener{on_toplevel_configure, on_toplevel_close, nullptr, nullptr};

const char* action_name(uint32_t action) {
  switch (action) {
    case WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY: return "copy";
    case WL_DATA_DEVICE_MANAGER_DND_ACTION_MOVE: return "move";
    case WL_DATA_DEVICE_MANAGER_DND_ACTION_ASK: return "ask";
    default: return "none";
  }
}

// A null type means that the target accepts nothing offered; it must not reach printf's %s.
void on_target(void*, wl_data_source*, const char* mime_type) { say("target %s", mime_type ? mime_type : "none"); }
// The requested type is not looked at, since on_button offers just one.
void on_send(void* data, wl_data_source*, const char*, int32_t fd) {
  const std::string& offered = static_cast<Client*>(data)->offered;
  (void)!write(fd, offered.data(), offered.size());
  // Closing the descriptor tells the receiver that the data is complete; it would otherwise keep
  // waiting for more.
  close(fd);
}
void on_cancelled(void* data, wl_data_source*) {
  say("cancelled");
  static_cast<Client*>(data)->done = true;
}
// Does not set done: the target may still ask for the data after the drop, so the loop must go on
// serving on_send until on_finished or on_cancelled.
void on_drop_performed(void*, wl_data_source*) { say("dropped"); }
void on_finished(void* data, wl_data_source*) {
  say("finished");
  static_cast<Client*>(data)->done = true;
}
void on_action(void*, wl_data_source*, uint32_t action) { say("action %s", action_name(action)); }
const wl_data_source_listener source_listener{on_target, on_send, on_cancelled, on_drop_performed, on_finished,
                                              on_action};

void on_enter(void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  say("at %d %d", wl_fixed_to_int(x), wl_fixed_to_int(y));
}
void on_leave(void*, wl_pointer*, uint32_t, wl_surface*) { say("left"); }
void on_motion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  say("at %d %d", wl_fixed_to_int(x), wl_fixed_to_int(y));
}
// Releases and any press after the first are ignored, so a run makes at most one drag.
void on_button(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t, uint32_t state) {
  auto& client = *static_cast<Client*>(data);
  if (state != WL_POINTER_BUTTON_STATE_PRESSED || client.source != nullptr) return;
  client.source = wl_data_device_manager_create_data_source(client.data_manager);
  wl_data_source_add_listener(client.source, &source_listener, &client);
  wl_data_source_offer(client.source, client.mime_type.c_str());
  // The actions must be set before the drag starts; setting them later is a protocol error.
  wl_data_source_set_actions(client.source,
                             WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY | WL_DATA_DEVICE_MANAGER_DND_ACTION_MOVE);
  // The serial is that of this press, which lets the compositor tie the drag to the button being
  // held. The null argument means no drag icon.
  wl_data_device_start_drag(client.data_device, client.source, client.surface, nullptr, serial);
  say("dragging");
}
void on_axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void on_frame(void*, wl_pointer*) {}
void on_axis_source(void*, wl_pointer*, uint32_t) {}
void on_axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
void on_axis_discrete(void*, wl_pointer*, uint32_t, int32_t) {}
// The seat is bound at version 5, so frame and the extra axis events can arrive. They need
// handlers even if empty, because libwayland aborts on an event whose handler is null.
const wl_pointer_listener pointer_listener{on_enter, on_leave, on_motion, on_button, on_axis,
                                           on_frame, on_axis_source, on_axis_stop, on_axis_discrete, nullptr};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: wayland-drag <mime type> <data>\n", stderr);
    return 2;
  }
  Client client;
  client.mime_type = argv[1];
  client.offered = argv[2];
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fputs("cannot connect to the Wayland display named by WAYLAND_DISPLAY\n", stderr);
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &client);
  // Waits until the compositor has answered the registry request, so that on_global has run for
  // the existing globals before the check below.
  wl_display_roundtrip(display);
  if (!client.compositor || !client.shm || !client.seat || !client.data_manager || !client.wm_base) {
    std::fputs("the compositor lacks a global this client needs\n", stderr);
    return 1;
  }
  xdg_wm_base_add_listener(client.wm_base, &wm_base_listener, &client);
  client.data_device = wl_data_device_manager_get_data_device(client.data_manager, client.seat);
  wl_pointer_add_listener(wl_seat_get_pointer(client.seat), &pointer_listener, &client);
  client.surface = wl_compositor_create_surface(client.compositor);
  xdg_surface* surface = xdg_wm_base_get_xdg_surface(client.wm_base, client.surface);
  xdg_surface_add_listener(surface, &surface_listener, &client);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
  xdg_toplevel_add_listener(toplevel, &toplevel_listener, &client);
  xdg_toplevel_set_title(toplevel, "Drag source");
  // This first commit carries no buffer. It asks for the initial configure event, whose handler
  // attaches the pixels.
  wl_surface_commit(client.surface);

  pollfd watched[2] = {{wl_display_get_fd(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  // Each turn empties the event queue until wl_display_prepare_read succeeds; that success must
  // then be matched by exactly one read or cancel, on each path below.
  while (!client.done) {
    while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
    // Sends the queued requests before sleeping; otherwise poll could wait for replies to requests
    // the compositor never received.
    wl_display_flush(display);
    if (poll(watched, 2, -1) < 0) {
      wl_display_cancel_read(display);
      break;
    }
    if ((watched[0].revents & POLLIN) != 0) {
      // Only moves events from the socket to the queue; the listeners run in the dispatch below.
      wl_display_read_events(display);
    } else {
      wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0) break;
    // A closed pipe may report POLLHUP without POLLIN. Input bytes are thrown away, and only end
    // of file or an error ends the loop.
    if ((watched[1].revents & (POLLIN | POLLHUP)) != 0) {
      char buffer[64];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    }
  }
  wl_display_disconnect(display);
  // The exit code is 0 for a finished, cancelled or abandoned drag alike; the printed lines tell
  // them apart.
  return 0;
}
