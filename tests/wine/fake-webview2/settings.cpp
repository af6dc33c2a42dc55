/*
 * Keeps one web view's settings in memory and answers the host's reads and writes of them. Each
 * on/off property is a slot in one array indexed by Flag; its getter and setter only choose a slot
 * and a log name and pass them to the private get and put, which do the recording, the pointer
 * check and the storing. The user agent and the hidden PDF toolbar items are not BOOLs, so they
 * have members and code of their own. A stored value is only kept and reported back, except the
 * script-dialog flag, which default_script_dialogs_enabled also reads directly, past the COM
 * getter.
 */
#include "settings.hpp"

#include <string>

#include "com_object.hpp"

namespace fake_webview2 {
namespace {

using namespace webview2;

// The boolean settings, by the interface version that introduced them.
enum class Flag {
  // The position of an enumerator is its index into both defaults and flags_, so the order here
  // and the order of the defaults table must change together. For example, password_autosave is
  // 10, and defaults[10] is the FALSE marked IsPasswordAutosaveEnabled.
  script,
  web_message,
  default_script_dialogs,
  status_bar,
  dev_tools,
  default_context_menus,
  host_objects,
  zoom_control,
  built_in_error_page,
  browser_accelerator_keys,
  password_autosave,
  general_autofill,
  pinch_zoom,
  swipe_navigation,
  reputation_checking,
  non_client_region_support,
  // Not a setting: it must stay last, because its value (16 now) sizes both arrays. A flag added
  // before it without a matching entry at the end of defaults still compiles, and that flag then
  // starts as FALSE.
  count,
};

// The values a new web view starts with (WebView2 documentation of each property).
constexpr BOOL defaults[static_cast<int>(Flag::count)] = {
    TRUE,   // IsScriptEnabled
    TRUE,   // IsWebMessageEnabled
    TRUE,   // AreDefaultScriptDialogsEnabled
    TRUE,   // IsStatusBarEnabled
    TRUE,   // AreDevToolsEnabled
    TRUE,   // AreDefaultContextMenusEnabled
    TRUE,   // AreHostObjectsAllowed
    TRUE,   // IsZoomControlEnabled
    TRUE,   // IsBuiltInErrorPageEnabled
    TRUE,   // AreBrowserAcceleratorKeysEnabled
    FALSE,  // IsPasswordAutosaveEnabled
    TRUE,   // IsGeneralAutofillEnabled
    TRUE,   // IsPinchZoomEnabled
    TRUE,   // IsSwipeNavigationEnabled
    TRUE,   // IsReputationCheckingRequired
    FALSE,  // IsNonClientRegionSupportEnabled
};

// Deriving from ICoreWebView2Settings9 alone is enough, since each settings interface extends the
// one before it; a single object therefore implements the methods of all nine.
class Settings final : public ComObject<ICoreWebView2Settings9> {
 public:
  // The id list names IUnknown and every version from the first to the ninth. An interface added
  // to the base class needs its id here as well.
  Settings()
      : ComObject("ICoreWebView2Settings",
                  {IID_IUnknown, ICoreWebView2Settings::iid, ICoreWebView2Settings2::iid, ICoreWebView2Settings3::iid,
                   ICoreWebView2Settings4::iid, ICoreWebView2Settings5::iid, ICoreWebView2Settings6::iid,
                   ICoreWebView2Settings7::iid, ICoreWebView2Settings8::iid, ICoreWebView2Settings9::iid}) {
    // flags_ has no initializer of its own, so its elements are indeterminate until this loop has
    // copied all the defaults.
    for (int i = 0; i < static_cast<int>(Flag::count); ++i) flags_[i] = defaults[i];
  }

  // ICoreWebView2Settings
  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) override {
    // The pattern of every boolean property: the log name carries the interface version that
    // introduced the property, and the flag selects the slot. A getter and its setter must name
    // the same flag, or a written value would not be read back.
    return get("ICoreWebView2Settings.get_IsScriptEnabled", Flag::script, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) override {
    return put("ICoreWebView2Settings.put_IsScriptEnabled", Flag::script, value);
  }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) override {
    return get("ICoreWebView2Settings.get_IsWebMessageEnabled", Flag::web_message, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) override {
    return put("ICoreWebView2Settings.put_IsWebMessageEnabled", Flag::web_message, value);
  }
  HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) override {
    return get("ICoreWebView2Settings.get_AreDefaultScriptDialogsEnabled", Flag::default_script_dialogs, value);
  }
  // This slot has a second reader, default_script_dialogs_enabled, so a change made here shows
  // there at once.
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) override {
    return put("ICoreWebView2Settings.put_AreDefaultScriptDialogsEnabled", Flag::default_script_dialogs, value);
  }
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) override {
    return get("ICoreWebView2Settings.get_IsStatusBarEnabled", Flag::status_bar, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override {
    return put("ICoreWebView2Settings.put_IsStatusBarEnabled", Flag::status_bar, value);
  }
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) override {
    return get("ICoreWebView2Settings.get_AreDevToolsEnabled", Flag::dev_tools, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override {
    return put("ICoreWebView2Settings.put_AreDevToolsEnabled", Flag::dev_tools, value);
  }
  HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* value) override {
    return get("ICoreWebView2Settings.get_AreDefaultContextMenusEnabled", Flag::default_context_menus, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override {
    return put("ICoreWebView2Settings.put_AreDefaultContextMenusEnabled", Flag::default_context_menus, value);
  }
  HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* value) override {
    return get("ICoreWebView2Settings.get_AreHostObjectsAllowed", Flag::host_objects, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) override {
    return put("ICoreWebView2Settings.put_AreHostObjectsAllowed", Flag::host_objects, value);
  }
  HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) override {
    return get("ICoreWebView2Settings.get_IsZoomControlEnabled", Flag::zoom_control, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override {
    return put("ICoreWebView2Settings.put_IsZoomControlEnabled", Flag::zoom_control, value);
  }
  HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* value) override {
    return get("ICoreWebView2Settings.get_IsBuiltInErrorPageEnabled", Flag::built_in_error_page, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) override {
    return put("ICoreWebView2Settings.put_IsBuiltInErrorPageEnabled", Flag::built_in_error_page, value);
  }

  // ICoreWebView2Settings2
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override {
    CallRecord record("ICoreWebView2Settings2.get_UserAgent");
    // The result of the copy is also the result of the call, so a failure to hand the string over
    // reaches both the log and the caller.
    return record.finish(copy_to_caller(user_agent_, value));
  }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override {
    CallRecord record("ICoreWebView2Settings2.put_UserAgent");
    // Recorded before the null check, so that a refused call is logged together with its argument.
    record.arg("value", value);
    // Null leaves the earlier user agent in place. An empty string is not refused: it is stored
    // and becomes the value reported.
    if (value == nullptr) return record.finish(E_INVALIDARG);
    // The assignment copies the characters, so the caller may free or reuse its buffer after the
    // call.
    user_agent_ = value;
    return record.finish(S_OK);
  }

  // ICoreWebView2Settings3
  HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) override {
    return get("ICoreWebView2Settings3.get_AreBrowserAcceleratorKeysEnabled", Flag::browser_accelerator_keys, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override {
    return put("ICoreWebView2Settings3.put_AreBrowserAcceleratorKeysEnabled", Flag::browser_accelerator_keys, value);
  }

  // ICoreWebView2Settings4
  HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL* value) override {
    return get("ICoreWebView2Settings4.get_IsPasswordAutosaveEnabled", Flag::password_autosave, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL value) override {
    return put("ICoreWebView2Settings4.put_IsPasswordAutosaveEnabled", Flag::password_autosave, value);
  }
  HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL* value) override {
    return get("ICoreWebView2Settings4.get_IsGeneralAutofillEnabled", Flag::general_autofill, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL value) override {
    return put("ICoreWebView2Settings4.put_IsGeneralAutofillEnabled", Flag::general_autofill, value);
  }

  // ICoreWebView2Settings5
  HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL* value) override {
    return get("ICoreWebView2Settings5.get_IsPinchZoomEnabled", Flag::pinch_zoom, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) override {
    return put("ICoreWebView2Settings5.put_IsPinchZoomEnabled", Flag::pinch_zoom, value);
  }

  // ICoreWebView2Settings6
  HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL* value) override {
    return get("ICoreWebView2Settings6.get_IsSwipeNavigationEnabled", Flag::swipe_navigation, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL value) override {
    return put("ICoreWebView2Settings6.put_IsSwipeNavigationEnabled", Flag::swipe_navigation, value);
  }

  // ICoreWebView2Settings7
  HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS* value) override {
    // The value is a set of bit flags rather than a BOOL, so it bypasses get and put; put would
    // reduce any combination of items to TRUE.
    CallRecord record("ICoreWebView2Settings7.get_HiddenPdfToolbarItems");
    if (value == nullptr) return record.finish(E_POINTER);
    *value = hidden_pdf_toolbar_items_;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS value) override {
    CallRecord record("ICoreWebView2Settings7.put_HiddenPdfToolbarItems");
    record.arg("value", static_cast<int>(value));
    // Stored exactly as given, with no check for unknown bits, so the getter returns the same
    // combination.
    hidden_pdf_toolbar_items_ = value;
    return record.finish(S_OK);
  }

  // ICoreWebView2Settings8
  HRESULT STDMETHODCALLTYPE get_IsReputationCheckingRequired(BOOL* value) override {
    return get("ICoreWebView2Settings8.get_IsReputationCheckingRequired", Flag::reputation_checking, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsReputationCheckingRequired(BOOL value) override {
    return put("ICoreWebView2Settings8.put_IsReputationCheckingRequired", Flag::reputation_checking, value);
  }

  // ICoreWebView2Settings9
  HRESULT STDMETHODCALLTYPE get_IsNonClientRegionSupportEnabled(BOOL* value) override {
    return get("ICoreWebView2Settings9.get_IsNonClientRegionSupportEnabled", Flag::non_client_region_support, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL value) override {
    return put("ICoreWebView2Settings9.put_IsNonClientRegionSupportEnabled", Flag::non_client_region_support, value);
  }

 private:
  // Shared body of the boolean getters. The record is opened before the pointer is checked, so a
  // call with a null pointer is logged too, with E_POINTER and no returned value.
  HRESULT get(const char* call, Flag flag, BOOL* value) {
    CallRecord record(call);
    if (value == nullptr) return record.finish(E_POINTER);
    *value = flags_[static_cast<int>(flag)];
    record.flag("returned", *value);
    return record.finish(S_OK);
  }
  // Shared body of the boolean setters. It accepts any BOOL and always ends in S_OK; setting a
  // flag to the value it already has is logged like any other call.
  HRESULT put(const char* call, Flag flag, BOOL value) {
    CallRecord record(call);
    record.flag("value", value);
    // Any non-zero value becomes TRUE, so a host that passes 5 or -1 reads back 1. The log line
    // above keeps the number as it was passed.
    flags_[static_cast<int>(flag)] = value != FALSE ? TRUE : FALSE;
    return record.finish(S_OK);
  }

  // The qualified name is needed: this class sits in an unnamed namespace, where a plain friend
  // declaration would introduce a different function. It relies on the declaration in settings.hpp
  // coming first.
  friend bool fake_webview2::default_script_dialogs_enabled(const ComPtr<ICoreWebView2Settings9>& settings);
  // Holds exactly TRUE or FALSE in each slot, from the defaults or from put.
  BOOL flags_[static_cast<int>(Flag::count)];
  // The runtime reports its own user-agent string until one is set; the stand-in says what it is.
  std::wstring user_agent_ = L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) TalvenorStandInWebView2";
  // The empty braces make it zero, which means that no toolbar item is hidden.
  COREWEBVIEW2_PDF_TOOLBAR_ITEMS hidden_pdf_toolbar_items_{};
};

}  // namespace

// Callers see only the interface, as the class is local to this source file. Each call makes a
// separate object with its own defaults.
ComPtr<ICoreWebView2Settings9> make_settings() { return ComPtr<ICoreWebView2Settings9>::adopt(new Settings()); }

// The downcast is unchecked: the pointer must be null or come from make_settings, because another
// implementation of the interface would be read as if it were a Settings.
bool default_script_dialogs_enabled(const ComPtr<ICoreWebView2Settings9>& settings) {
  const auto* held = static_cast<const Settings*>(settings.get());
  // Without a settings object the answer is true, the same as the default of the flag.
  return held == nullptr || held->flags_[static_cast<int>(Flag::default_script_dialogs)] != FALSE;
}

}  // namespace fake_webview2
