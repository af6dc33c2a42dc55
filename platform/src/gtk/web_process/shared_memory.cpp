// Runs inside the engine's web processes, loaded from the folder the program names (never from the
// environment). The program tells each new process, when it is launched, whether it may become a
// cross-origin-isolated page's process; only then is the script engine's shared memory
// (SharedArrayBuffer, and with it threaded WebAssembly) switched on here, and every window of the
// process is checked before any of its scripts runs: a window that is not cross-origin isolated ends
// the process (the program's view ends it), and the program loads that page again in a process
// without shared memory.
//
// Nothing is exposed to the page, and nothing is sent to the program but two notices: that a window
// is not isolated, and that the engine gave a cross-origin-isolated window shared memory by itself,
// so that the program stops arming processes and leaves the engine to it.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <array>
#include <cstdint>

#include "web_process/shared_memory_protocol.hpp"

namespace {

namespace protocol = platform::gtk::shared_memory_protocol;

constexpr const char* option = "useSharedArrayBuffer";

// The script engine keeps its options in pages that it makes read-only when it starts, which in
// this engine (2.50) happens before any extension is loaded: jsc_options_set_boolean(), documented
// to work until the first script engine instance exists, faults on the write (measured, also in a
// bare program that calls nothing before it). The option is read as each window and each worker is
// made, and none is made before the process's first page, so the write is let through then: each
// page of memory it faults on is made writable for the call and read-only again afterwards. A fault
// of another kind, or on another thread, goes to the handler that was there before; a page that
// cannot be made read-only again ends the process.
class OptionPages {
 public:
  static bool set(const char* name, gboolean value) {
    struct sigaction ours {};
    ours.sa_sigaction = &on_fault;
    ours.sa_flags = SA_SIGINFO;
    sigemptyset(&ours.sa_mask);
    writer_ = gettid();
    opened_count_ = 0;
    if (sigaction(SIGSEGV, &ours, &previous_) != 0) return false;
    const gboolean done = jsc_options_set_boolean(name, value);
    sigaction(SIGSEGV, &previous_, nullptr);
    writer_ = 0;
    bool closed = true;
    for (std::size_t index = 0; index < opened_count_; ++index) {
      closed = mprotect(opened_[index], page_size(), PROT_READ) == 0 && closed;
    }
    // The pages read-only again or not at all: a process whose options stay writable does not go on.
    if (!closed) _exit(0);
    return done != FALSE;
  }

 private:
  static std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

  static void on_fault(int signal, siginfo_t* info, void* context) {
    if (gettid() == writer_ && info->si_code == SEGV_ACCERR && opened_count_ < opened_.size()) {
      const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
      void* page = reinterpret_cast<void*>(address & ~(page_size() - 1));
      if (mprotect(page, page_size(), PROT_READ | PROT_WRITE) == 0) {
        opened_[opened_count_++] = page;
        return;  // the write is made again, and goes through
      }
    }
    // Not the option write: as if this handler had never been there.
    if ((previous_.sa_flags & SA_SIGINFO) != 0 && previous_.sa_sigaction != nullptr) {
      previous_.sa_sigaction(signal, info, context);
      return;
    }
    sigaction(SIGSEGV, &previous_, nullptr);  // the fault comes again, to the previous handling
  }

  static inline pid_t writer_ = 0;
  static inline struct sigaction previous_ {};
  static inline std::array<void*, 4> opened_{};
  static inline std::size_t opened_count_ = 0;
};

bool option_is_on() {
  gboolean value = FALSE;
  return jsc_options_get_boolean(option, &value) != FALSE && value != FALSE;
}

bool window_property_is(JSCContext* context, const char* name, bool (*test)(JSCValue*)) {
  JSCValue* global = jsc_context_get_global_object(context);
  JSCValue* value = jsc_value_object_get_property(global, name);
  const bool answer = test(value);
  g_object_unref(value);
  g_object_unref(global);
  return answer;
}

bool is_true(JSCValue* value) { return jsc_value_is_boolean(value) && jsc_value_to_boolean(value); }
bool is_constructor(JSCValue* value) { return jsc_value_is_constructor(value); }

bool window_is_cross_origin_isolated(JSCContext* context) {
  return window_property_is(context, "crossOriginIsolated", &is_true);
}

// A window of a process that shares memory: before its first script it is cross-origin isolated, or
// the process goes. The engine gives each isolated browsing context group a process of its own, so an
// isolated page never shares its process with a window that is not isolated.
//
// The process does not end by itself: the engine hands the news that the page committed to the
// program on a thread of its own, and a process that ended before that news was out is taken for a
// failed provisional load and tried again in a new process, launched while the page navigates (seen:
// a page loaded again and again). So the view is told, on the same channel and after that news, and
// the main thread, where every script of the window would run, waits for the end.
void guard_window(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  const bool isolated = window_is_cross_origin_isolated(context);
  g_object_unref(context);
  if (isolated) return;
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(protocol::window_not_isolated, nullptr),
                                       nullptr, nullptr, nullptr);
  constexpr gulong tick_us = 50 * 1000;
  for (unsigned waited_us = 0; waited_us < protocol::end_wait_s * 1000u * 1000u; waited_us += tick_us) {
    g_usleep(tick_us);
  }
  _exit(0);
}

// In a process left as the engine made it: an isolated window that already has shared memory shows
// that the engine gives it by itself. The program is told once.
void watch_engine(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer extension) {
  static bool told = false;
  if (told) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  const bool engine_shares =
      window_is_cross_origin_isolated(context) && window_property_is(context, "SharedArrayBuffer", &is_constructor);
  g_object_unref(context);
  if (!engine_shares) return;
  told = true;
  webkit_web_extension_send_message_to_context(WEBKIT_WEB_EXTENSION(extension),
                                               webkit_user_message_new(protocol::engine_shares_memory, nullptr),
                                               nullptr, nullptr, nullptr);
}

bool told_to_share(const GVariant* data) {
  auto* variant = const_cast<GVariant*>(data);
  return variant != nullptr && g_variant_is_of_type(variant, G_VARIANT_TYPE(protocol::launch_data_type)) &&
         g_variant_get_boolean(variant) != FALSE;
}

// The process shows pages: its first page is being made, before any window of it exists. A process
// the engine launched for a shared or service worker makes no page, and its workers, whose
// isolation no extension can see, get no shared memory.
void on_first_page(WebKitWebExtension* extension, WebKitWebPage*, gpointer) {
  g_signal_handlers_disconnect_by_func(extension, reinterpret_cast<gpointer>(&on_first_page), nullptr);
  WebKitScriptWorld* world = webkit_script_world_get_default();
  if (!OptionPages::set(option, TRUE) || !option_is_on()) {
    g_signal_connect(world, "window-object-cleared", G_CALLBACK(&watch_engine), extension);
    return;
  }
  g_signal_connect(world, "window-object-cleared", G_CALLBACK(&guard_window), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
  // On before anything here touched it (the engine did it, or whoever started the program), or not
  // to be shared here: the engine's choice stands, and is only watched.
  if (option_is_on() || !told_to_share(data)) {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(&watch_engine),
                     extension);
    return;
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(&on_first_page), nullptr);
}
