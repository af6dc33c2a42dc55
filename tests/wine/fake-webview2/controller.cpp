#include "controller.hpp"

#include <memory>

#include "com_object.hpp"
#include "event_registry.hpp"
#include "host_window.hpp"
#include "surface.hpp"
#include "web_view.hpp"

namespace fake_webview2 {
namespace {

using namespace webview2;

// What the runtime answers once the controller is closed.
const HRESULT closed_error = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// The usual order in a method is: open the record, add the arguments, test closed_, check the
// arguments, then change state. A refused call therefore still leaves a line with its arguments,
// and changes nothing. Each return has to go through finish, because a CallRecord destroyed
// without it writes no line.
class Controller final : public ComObject<ICoreWebView2Controller4> {
 public:
  // The initialisers depend on the order in which the members are declared: surface_ comes before
  // web_view_, so the Surface exists when make_web_view receives it. The list of identifiers must
  // name each version that QueryInterface is to answer.
  Controller(HWND parent, ComPtr<ICoreWebView2Environment> environment, const ProfileSetup& profile)
      : ComObject("ICoreWebView2Controller", {IID_IUnknown, ICoreWebView2Controller::iid, ICoreWebView2Controller2::iid,
                                              ICoreWebView2Controller3::iid, ICoreWebView2Controller4::iid}),
        parent_(parent),
        surface_(std::make_shared<Surface>(parent)),
        web_view_(make_web_view(std::move(environment), profile, surface_)) {
    // The lambda holds a bare this, not a reference, so it must not outlive the controller. That
    // is why the destructor replaces it with nullptr.
    web_view_->on_browser_process_exit([this] {
      // From here on the methods that use surface_ return before reaching it, which is what allows
      // it to be reset below.
      closed_ = true;
      events_.close();
      surface_.reset();
    });
  }
  // A caller may hold the web view through get_CoreWebView2 longer than the controller, and a
  // later exit of the browser process would then call into a destroyed object. The body runs
  // before the members are destroyed, so web_view_ is still valid here.
  ~Controller() override { web_view_->on_browser_process_exit(nullptr); }

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) override {
    CallRecord record("ICoreWebView2Controller.get_IsVisible");
    // The closed state is tested before the pointer, so a null out-pointer on a closed controller
    // gives closed_error, not E_POINTER. The other property getters keep the same order.
    if (closed_) return record.finish(closed_error);
    if (isVisible == nullptr) return record.finish(E_POINTER);
    *isVisible = visible_;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) override {
    CallRecord record("ICoreWebView2Controller.put_IsVisible");
    record.flag("isVisible", isVisible);
    if (closed_) return record.finish(closed_error);
    // Reduces any nonzero BOOL to TRUE, so a caller that passes -1 reads back 1.
    visible_ = isVisible != FALSE ? TRUE : FALSE;
    surface_->set_visible(visible_ != FALSE);
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
    CallRecord record("ICoreWebView2Controller.get_Bounds");
    if (closed_) return record.finish(closed_error);
    if (bounds == nullptr) return record.finish(E_POINTER);
    *bounds = bounds_;
    return record.finish(S_OK);
  }
  // Besides the rectangle given, the line carries the parent's client rectangle at that moment,
  // observed from inside our process, to tell whether the web view fills it.
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    CallRecord record("ICoreWebView2Controller.put_Bounds");
    // The rectangle is measured before the closed test, so the line has it even when the call is
    // refused.
    record.arg("bounds", bounds).arg("observed_parent_client_rect", client_rect(parent_));
    if (closed_) return record.finish(closed_error);
    bounds_ = bounds;
    // No null check is needed: surface_ is reset only where closed_ has just been set, and closed_
    // was tested above.
    surface_->set_bounds(bounds_);
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) override {
    CallRecord record("ICoreWebView2Controller.get_ZoomFactor");
    if (closed_) return record.finish(closed_error);
    if (zoomFactor == nullptr) return record.finish(E_POINTER);
    *zoomFactor = zoom_factor_;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) override {
    CallRecord record("ICoreWebView2Controller.put_ZoomFactor");
    record.arg("zoomFactor", zoomFactor);
    if (closed_) return record.finish(closed_error);
    // Written as a negated comparison so that NaN is refused too: NaN > 0.0 is false, whereas
    // zoomFactor <= 0.0 would let it through. Zero and negative factors are refused as well.
    if (!(zoomFactor > 0.0)) return record.finish(E_INVALIDARG);
    // The factor is only stored for the getter; neither the surface nor a ZoomFactorChanged
    // handler hears of it from here.
    zoom_factor_ = zoomFactor;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) override {
    CallRecord record("ICoreWebView2Controller.SetBoundsAndZoomFactor");
    record.arg("bounds", bounds).arg("zoomFactor", zoomFactor).arg("observed_parent_client_rect", client_rect(parent_));
    if (closed_) return record.finish(closed_error);
    // Checked before either value is stored, so a bad factor leaves the old bounds in place as
    // well: bounds and zoom change together or not at all.
    if (!(zoomFactor > 0.0)) return record.finish(E_INVALIDARG);
    bounds_ = bounds;
    zoom_factor_ = zoomFactor;
    surface_->set_bounds(bounds_);
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    CallRecord record("ICoreWebView2Controller.MoveFocus");
    // The reason goes into the log only; whichever it is, the focus goes to the same window.
    record.arg("reason", static_cast<int>(reason));
    if (closed_) return record.finish(closed_error);
    // The runtime refuses to move the focus into a web view that is not visible (WebView2Feedback
    // #2388: while the host is minimised).
    if (visible_ == FALSE) return record.finish(E_INVALIDARG);
    // Without a surface window the focus stays where it is and the call still succeeds.
    if (surface_->window() != nullptr) SetFocus(surface_->window());
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) override {
    CallRecord record("ICoreWebView2Controller.get_ParentWindow");
    if (closed_) return record.finish(closed_error);
    if (parentWindow == nullptr) return record.finish(E_POINTER);
    *parentWindow = parent_;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) override {
    CallRecord record("ICoreWebView2Controller.put_ParentWindow");
    record.object("parentWindow", parentWindow);
    if (closed_) return record.finish(closed_error);
    // A null or already destroyed window is refused before parent_ changes, so the controller
    // keeps its former parent.
    if (parentWindow == nullptr || !IsWindow(parentWindow)) return record.finish(E_INVALIDARG);
    parent_ = parentWindow;
    surface_->set_parent(parent_);
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    CallRecord record("ICoreWebView2Controller.NotifyParentWindowPositionChanged");
    // Nothing is recomputed here; the call is logged and answered by the closed state alone.
    return record.finish(closed_ ? closed_error : S_OK);
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    CallRecord record("ICoreWebView2Controller.Close");
    // Whether our host window is still there when we are told to close.
    record.arg("observed_parent_alive", IsWindow(parent_) != FALSE);
    // Closing twice is not an error. After the browser process has exited this returns here too,
    // and controller_closed is not called.
    if (closed_) return record.finish(S_OK);
    // Set before the web view is told, so that a property call arriving during controller_closed
    // already gets closed_error.
    closed_ = true;
    web_view_->controller_closed();
    // Gives up only the controller's share; the Surface is destroyed when its last shared_ptr
    // goes.
    surface_.reset();
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) override {
    CallRecord record("ICoreWebView2Controller.get_CoreWebView2");
    // Unlike in the property getters, the pointer is checked first, because the closed path below
    // writes through it too.
    if (coreWebView2 == nullptr) return record.finish(E_POINTER);
    if (closed_) {
      *coreWebView2 = nullptr;
      return record.finish(closed_error);
    }
    // The caller gets a reference of its own and has to release it; web_view_ keeps the
    // controller's.
    copy_to(web_view_, coreWebView2);
    return record.finish(S_OK);
  }

  // Event registrations, in vtable order.
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* eventHandler,
                                                  EventRegistrationToken* token) override {
    // No CallRecord is opened in the add and remove methods: the registry receives the method's
    // name with the handler or token, and its result is returned unchanged. closed_ is not tested
    // here either. One registry serves all the controller's events, so a new pair only needs its
    // own name.
    return events_.add("ICoreWebView2Controller.add_ZoomFactorChanged", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Controller.remove_ZoomFactorChanged", token);
  }
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* eventHandler,
                                                   EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2Controller.add_MoveFocusRequested", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Controller.remove_MoveFocusRequested", token);
  }
  HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                         EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2Controller.add_GotFocus", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Controller.remove_GotFocus", token);
  }
  HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                          EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2Controller.add_LostFocus", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Controller.remove_LostFocus", token);
  }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* eventHandler,
                                                      EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2Controller.add_AcceleratorKeyPressed", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Controller.remove_AcceleratorKeyPressed", token);
  }

  // ICoreWebView2Controller2
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* value) override {
    CallRecord record("ICoreWebView2Controller2.get_DefaultBackgroundColor");
    if (closed_) return record.finish(closed_error);
    if (value == nullptr) return record.finish(E_POINTER);
    *value = background_;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override {
    CallRecord record("ICoreWebView2Controller2.put_DefaultBackgroundColor");
    record.arg("A", static_cast<int>(value.A)).arg("R", static_cast<int>(value.R)).arg("G", static_cast<int>(value.G))
        .arg("B", static_cast<int>(value.B));
    if (closed_) return record.finish(closed_error);
    // Only opaque or fully transparent colours are taken.
    if (value.A != 0 && value.A != 255) return record.finish(E_INVALIDARG);
    // Reached only with an alpha of 0 or 255; a value such as 128 was refused above and the former
    // colour stays.
    background_ = value;
    return record.finish(S_OK);
  }
  // ICoreWebView2Controller3
  HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) override {
    CallRecord record("ICoreWebView2Controller3.get_RasterizationScale");
    if (closed_) return record.finish(closed_error);
    if (scale == nullptr) return record.finish(E_POINTER);
    *scale = rasterization_scale_;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) override {
    CallRecord record("ICoreWebView2Controller3.put_RasterizationScale");
    record.arg("scale", scale);
    if (closed_) return record.finish(closed_error);
    // As with the zoom factor, the negated test also refuses NaN. An accepted scale is only
    // stored; the bounds are not recalculated.
    if (!(scale > 0.0)) return record.finish(E_INVALIDARG);
    rasterization_scale_ = scale;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* value) override {
    CallRecord record("ICoreWebView2Controller3.get_ShouldDetectMonitorScaleChanges");
    if (closed_) return record.finish(closed_error);
    if (value == nullptr) return record.finish(E_POINTER);
    *value = detect_monitor_scale_;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) override {
    CallRecord record("ICoreWebView2Controller3.put_ShouldDetectMonitorScaleChanges");
    record.flag("value", value);
    if (closed_) return record.finish(closed_error);
    // Kept for the getter alone: nothing in this class watches the monitor or changes
    // rasterization_scale_ because of it.
    detect_monitor_scale_ = value != FALSE ? TRUE : FALSE;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(ICoreWebView2RasterizationScaleChangedEventHandler* eventHandler,
                                                          EventRegistrationToken* token) override {
    return events_.add("ICoreWebView2Controller3.add_RasterizationScaleChanged", eventHandler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventRegistrationToken token) override {
    return events_.remove("ICoreWebView2Controller3.remove_RasterizationScaleChanged", token);
  }
  HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE* boundsMode) override {
    CallRecord record("ICoreWebView2Controller3.get_BoundsMode");
    if (closed_) return record.finish(closed_error);
    if (boundsMode == nullptr) return record.finish(E_POINTER);
    *boundsMode = bounds_mode_;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE boundsMode) override {
    CallRecord record("ICoreWebView2Controller3.put_BoundsMode");
    record.arg("boundsMode", static_cast<int>(boundsMode));
    if (closed_) return record.finish(closed_error);
    // Stored as given, without a range check, and the bounds already set are not converted.
    bounds_mode_ = boundsMode;
    return record.finish(S_OK);
  }
  // ICoreWebView2Controller4: whether things dragged from outside may be dropped into the page; the
  // runtime's drop targets on its windows honour it.
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) override {
    CallRecord record("ICoreWebView2Controller4.get_AllowExternalDrop");
    if (closed_) return record.finish(closed_error);
    if (value == nullptr) return record.finish(E_POINTER);
    *value = allow_external_drop_;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
    CallRecord record("ICoreWebView2Controller4.put_AllowExternalDrop");
    record.flag("value", value);
    if (closed_) return record.finish(closed_error);
    allow_external_drop_ = value != FALSE ? TRUE : FALSE;
    // Passed on at once, so the surface follows a change made after it was created.
    surface_->set_allow_external_drop(allow_external_drop_);
    return record.finish(S_OK);
  }

 private:
  // Not owned: the controller never destroys this window, which may go before the controller does.
  HWND parent_;
  // Set for as long as closed_ is false; test closed_ before using it.
  std::shared_ptr<Surface> surface_;
  // Kept after closing, because the destructor still calls it; get_CoreWebView2 just stops handing
  // it out.
  ComPtr<WebViewObject> web_view_;
  EventRegistry events_;
  // All zero until the host sets bounds, so get_Bounds before that gives an empty rectangle
  // whatever the parent's size.
  RECT bounds_{};
  BOOL visible_ = TRUE;
  double zoom_factor_ = 1.0;
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};  // opaque white, the runtime's default
  double rasterization_scale_ = 1.0;
  BOOL detect_monitor_scale_ = TRUE;
  COREWEBVIEW2_BOUNDS_MODE bounds_mode_{};  // raw pixels
  BOOL allow_external_drop_ = TRUE;         // the documented default
  // Goes from false to true once and never back; a closed controller cannot be reopened.
  bool closed_ = false;
};

}  // namespace

ComPtr<ICoreWebView2Controller> make_controller(HWND parent, ComPtr<ICoreWebView2Environment> environment,
                                                const ProfileSetup& profile) {
  // Written before the controller and its Surface exist, so the line shows the host window as it
  // was when the controller was asked for.
  write_line(observe_host_window(parent));
  // A new ComObject starts with a count of one, and adopt takes over that reference; another
  // AddRef here would keep the controller alive for good.
  return ComPtr<ICoreWebView2Controller>::adopt(new Controller(parent, std::move(environment), profile));
}

}  // namespace fake_webview2
