// Runs a callback later on the thread that asked for it, through a hidden message-only window of
// that thread, the way the runtime completes its asynchronous calls: the caller must pump messages.
#pragma once

#include <functional>

namespace fake_webview2 {

// Queues `work` behind the messages already waiting on the calling thread; false when the thread's
// hidden window could not be created or the message not posted (then `work` never runs).
bool post_to_calling_thread(std::function<void()> work);

// Runs `work` on the calling thread once `delay_ms` have passed (a thread timer: it runs in any
// message loop of that thread, a modal one too); false when no timer could be set.
bool run_later_on_calling_thread(unsigned delay_ms, std::function<void()> work);

// A function that, called from any thread, queues work for the thread that called this one.
std::function<bool(std::function<void()>)> post_from_any_thread();

}  // namespace fake_webview2
