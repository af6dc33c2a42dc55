/*
 * Keeps one record per followed frame, holding the frame and the closures that take its handlers
 * off again. follow builds the record, registers up to three handlers and stores it; the
 * frame-created handler calls follow again for a nested frame, and the destroyed handler calls
 * forget. Records of all depths sit in one flat list, so a frame's end drops only its own record.
 */
#include "frames.hpp"

#include <algorithm>

#include "../error_text.hpp"
#include "../unique_handle.hpp"
#include "event_handler.hpp"
#include "platform/log.hpp"

namespace platform::win32 {
namespace {

using namespace webview2;

// One handler of a frame's: a registration that fails leaves that part of the frame unfollowed.
template <class Owner, class Handler, class Add, class Remove>
void add_to(std::vector<std::function<void()>>& unregister, const ComPtr<Owner>& owner, Add add, Remove remove,
            const ComPtr<Handler>& handler, const char* what) {
  if (HRESULT result = register_event_handler(unregister, owner, add, remove, handler); FAILED(result)) {
    log::warning(std::string("frame: ") + what + " not followed: " + error_description(static_cast<DWORD>(result)));
  }
}

}  // namespace

// The handlers capture this, so those still registered must come off before the members go.
FrameBridges::~FrameBridges() {
  for (const auto& followed : frames_) {
    for (const auto& remove : followed->unregister) remove();
  }
}

// Called from the frame's Destroyed handler: the runtime holds that handler while it runs, so removing
// it (and dropping our record of the frame) inside the call is safe.
void FrameBridges::forget(const Followed* followed) {
  const auto found = std::find_if(frames_.begin(), frames_.end(), [followed](const auto& f) { return f.get() == followed; });
  if (found == frames_.end()) return;
  // The record is taken out of the list first, so the list no longer names this frame while its
  // handlers are removed, and the closures live until the loop ends.
  const std::unique_ptr<Followed> gone = std::move(*found);
  frames_.erase(found);
  for (const auto& remove : gone->unregister) remove();
}

void FrameBridges::follow(ICoreWebView2Frame* frame) {
  if (frame == nullptr) return;
  auto followed = std::make_unique<Followed>();
  followed->frame = ComPtr<ICoreWebView2Frame>::share(frame);
  // Moving the unique_ptr into the list, or growing the list, leaves the record's address
  // unchanged, so this pointer can identify it later.
  Followed* self = followed.get();

  if (const ComPtr<ICoreWebView2Frame2> frame2 = followed->frame.query<ICoreWebView2Frame2>()) {
    using MessageReceived =
        EventHandler<ICoreWebView2FrameWebMessageReceivedEventHandler, ICoreWebView2Frame, ICoreWebView2WebMessageReceivedEventArgs>;
    // The handler holds a reference to the frame it is registered on; removing the handler lets go
    // of it.
    add_to(followed->unregister, frame2, &ICoreWebView2Frame2::add_WebMessageReceived,
           &ICoreWebView2Frame2::remove_WebMessageReceived,
           MessageReceived::create([this, frame2](ICoreWebView2Frame*, ICoreWebView2WebMessageReceivedEventArgs* args) {
             if (args == nullptr) return S_OK;
             // The reply closure owns its own frame reference, so the sink may keep it and answer
             // after this call returns.
             sink_(*args, [frame2](const std::wstring& script) { (void)frame2->ExecuteScript(script.c_str(), nullptr); });
             return S_OK;
           }),
           "its messages are");
  }
  if (const ComPtr<ICoreWebView2Frame7> frame7 = followed->frame.query<ICoreWebView2Frame7>()) {
    using ChildCreated =
        EventHandler<ICoreWebView2FrameChildFrameCreatedEventHandler, ICoreWebView2Frame, ICoreWebView2FrameCreatedEventArgs>;
    add_to(followed->unregister, frame7, &ICoreWebView2Frame7::add_FrameCreated, &ICoreWebView2Frame7::remove_FrameCreated,
           ChildCreated::create([this](ICoreWebView2Frame*, ICoreWebView2FrameCreatedEventArgs* args) {
             ComPtr<ICoreWebView2Frame> child;
             if (args != nullptr && SUCCEEDED(args->get_Frame(child.put()))) follow(child.get());
             return S_OK;
           }),
           "the frames inside it are");
  }
  using Destroyed = EventHandler<ICoreWebView2FrameDestroyedEventHandler, ICoreWebView2Frame, ::IUnknown>;
  // Without this handler the record simply stays until the destructor.
  add_to(followed->unregister, followed->frame, &ICoreWebView2Frame::add_Destroyed, &ICoreWebView2Frame::remove_Destroyed,
         Destroyed::create([this, self](ICoreWebView2Frame*, ::IUnknown*) {
           forget(self);
           return S_OK;
         }),
         "its end is");
  frames_.push_back(std::move(followed));
}

}  // namespace platform::win32
