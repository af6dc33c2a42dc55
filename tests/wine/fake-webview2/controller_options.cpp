/*
 * Makes controller options objects that hold a profile name and a private mode flag, and reads
 * them back without going through their logged interface. Each object enters itself in a shared
 * set when constructed and leaves it when destroyed, both under one mutex. The set lets a bare
 * interface pointer be checked before it is cast to the concrete class.
 */
#include "controller_options.hpp"

#include <mutex>
#include <set>
#include <string>

#include "com_object.hpp"

namespace fake_webview2 {
namespace {

using webview2::ICoreWebView2ControllerOptions;

class ControllerOptions;

// The options objects alive now, so that one handed back to us is recognised as ours.
std::mutex made_mutex;
std::set<const ICoreWebView2ControllerOptions*> made;

class ControllerOptions final : public ComObject<ICoreWebView2ControllerOptions> {
 public:
  ControllerOptions()
      : ComObject("ICoreWebView2ControllerOptions", {IID_IUnknown, ICoreWebView2ControllerOptions::iid}) {
    const std::lock_guard<std::mutex> lock(made_mutex);
    made.insert(this);
  }
  // Takes the mutex before the members are destroyed, so a reader inside stand_in_options_state
  // can finish copying the name first.
  ~ControllerOptions() override {
    const std::lock_guard<std::mutex> lock(made_mutex);
    made.erase(this);
  }

  ControllerOptionsState state() const { return {profile_name_, in_private_mode_ != FALSE}; }

  HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* value) override {
    CallRecord record("ICoreWebView2ControllerOptions.get_ProfileName");
    return record.finish(copy_to_caller(profile_name_, value));
  }
  HRESULT STDMETHODCALLTYPE put_ProfileName(LPCWSTR value) override {
    CallRecord record("ICoreWebView2ControllerOptions.put_ProfileName");
    record.arg("value", value);
    // A null name is stored as an empty one.
    profile_name_ = value != nullptr ? value : L"";
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) override {
    CallRecord record("ICoreWebView2ControllerOptions.get_IsInPrivateModeEnabled");
    if (value == nullptr) return record.finish(E_POINTER);
    *value = in_private_mode_;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override {
    CallRecord record("ICoreWebView2ControllerOptions.put_IsInPrivateModeEnabled");
    record.flag("value", value);
    // Any nonzero value is stored as TRUE: putting 5 reads back as 1.
    in_private_mode_ = value != FALSE ? TRUE : FALSE;
    return record.finish(S_OK);
  }

 private:
  std::wstring profile_name_;
  BOOL in_private_mode_ = FALSE;
};

}  // namespace

std::optional<ControllerOptionsState> stand_in_options_state(ICoreWebView2ControllerOptions* options) {
  const std::lock_guard<std::mutex> lock(made_mutex);
  // Null is never in the set, so it gives an empty result just as a foreign pointer does. The cast
  // below is valid because only ControllerOptions objects insert themselves.
  if (made.count(options) == 0) return std::nullopt;
  return static_cast<const ControllerOptions*>(options)->state();
}

ComPtr<ICoreWebView2ControllerOptions> make_controller_options() {
  return ComPtr<ICoreWebView2ControllerOptions>::adopt(new ControllerOptions());
}

}  // namespace fake_webview2
