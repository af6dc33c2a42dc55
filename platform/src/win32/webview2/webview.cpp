// The creation sequence: the runtime check, the COM apartment, the host child, the environment with our
// options, the controller (with options where ICoreWebView2Environment10 exists), the settings in a
// fixed order, the colour scheme, then navigation. Handlers for page behaviour attach after the
// settings, before navigation.
#include "webview.hpp"

#include "../app_theme.hpp"
#include "../error_text.hpp"
#include "completion.hpp"
#include "environment_options.hpp"
#include "loader.hpp"
#include "runtime_missing_dialog.hpp"

namespace platform::win32 {
namespace {

constexpr wchar_t host_class_name[] = L"PlatformWebViewHost";

Error webview_error(HRESULT result) {
  return Error("failed to create webview: WebView2 error: " + error_description(static_cast<DWORD>(result)));
}

Error webview_error(const Error& error) { return Error("failed to create webview: " + error.text()); }

void register_host_class() {
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = host_class_name;
    return RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
}

// One row of the settings table: the settings interface version that introduced the setting, and the
// call. Rows of the base interface must succeed; a later row is skipped when its version is missing.
struct SettingStep {
  const GUID& introduced_in;
  HRESULT (*apply)(IUnknown* settings);
};

template <class Settings>
Settings* as(IUnknown* settings) {
  return static_cast<Settings*>(settings);
}

using namespace webview2;

const SettingStep setting_steps[] = {
    {ICoreWebView2Settings::iid, [](IUnknown* s) { return as<ICoreWebView2Settings>(s)->put_IsStatusBarEnabled(FALSE); }},
    {ICoreWebView2Settings::iid,
     [](IUnknown* s) { return as<ICoreWebView2Settings>(s)->put_AreDefaultContextMenusEnabled(TRUE); }},
    {ICoreWebView2Settings::iid, [](IUnknown* s) { return as<ICoreWebView2Settings>(s)->put_IsZoomControlEnabled(FALSE); }},
    {ICoreWebView2Settings::iid, [](IUnknown* s) { return as<ICoreWebView2Settings>(s)->put_AreDevToolsEnabled(FALSE); }},
    {ICoreWebView2Settings::iid, [](IUnknown* s) { return as<ICoreWebView2Settings>(s)->put_IsScriptEnabled(TRUE); }},
    // The user agent and the browser accelerator keys keep the runtime's own values.
    {ICoreWebView2Settings4::iid,
     [](IUnknown* s) { return as<ICoreWebView2Settings4>(s)->put_IsGeneralAutofillEnabled(TRUE); }},
    {ICoreWebView2Settings5::iid, [](IUnknown* s) { return as<ICoreWebView2Settings5>(s)->put_IsPinchZoomEnabled(FALSE); }},
    {ICoreWebView2Settings6::iid,
     [](IUnknown* s) { return as<ICoreWebView2Settings6>(s)->put_IsSwipeNavigationEnabled(FALSE); }},
    {ICoreWebView2Settings9::iid,
     [](IUnknown* s) { return as<ICoreWebView2Settings9>(s)->put_IsNonClientRegionSupportEnabled(TRUE); }},
};

RECT client_rect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

}  // namespace

Result<std::unique_ptr<WebView>> WebView::create(HWND parent, const WebViewOptions& options, ComApartment& apartment) {
  if (!options.runtime_present) {
    show_runtime_missing_dialog();
    return Error("runtime error: Could not find the webview runtime, make sure it is installed");
  }
  apartment.enter();

  std::unique_ptr<WebView> view(new WebView());
  register_host_class();
  const RECT area = client_rect(parent);
  view->host_.reset(CreateWindowExW(0, host_class_name, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                    area.right - area.left, area.bottom - area.top, parent, nullptr,
                                    GetModuleHandleW(nullptr), nullptr));
  if (!view->host_) return webview_error(HRESULT_FROM_WIN32(GetLastError()));

  if (Status status = view->create_environment(options); !status) return status.error();
  if (Status status = view->create_controller(); !status) return status.error();
  if (HRESULT result = view->controller_->get_CoreWebView2(view->webview_.put()); FAILED(result) || !view->webview_) {
    return webview_error(FAILED(result) ? result : E_NOINTERFACE);
  }
  if (Status status = view->apply_settings(); !status) return status.error();
  if (Status status = view->apply_colour_scheme(); !status) return status.error();
  if (HRESULT result = view->webview_->Navigate(options.address.c_str()); FAILED(result)) return webview_error(result);
  return view;
}

Status WebView::create_environment(const WebViewOptions& options) {
  const ComPtr<ICoreWebView2EnvironmentOptions> environment_options = make_environment_options(
      {browser_arguments(options.autoplay), user_interface_language(), target_compatible_browser_version});
  using Created = Completion<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, ICoreWebView2Environment>;
  const ComPtr<Created> created = Created::create();
  const LPCWSTR folder = options.user_data_folder ? options.user_data_folder->c_str() : nullptr;
  if (HRESULT result =
          CreateCoreWebView2EnvironmentWithOptions(nullptr, folder, environment_options.get(), created.get());
      FAILED(result)) {
    return webview_error(result);
  }
  if (Status waited = dispatch_until([&] { return created->fired(); }); !waited) return webview_error(waited.error());
  if (FAILED(created->error())) return webview_error(created->error());
  if (!created->result()) return webview_error(E_POINTER);
  environment_ = created->result();
  return {};
}

Status WebView::create_controller() {
  using Created = Completion<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, ICoreWebView2Controller>;
  const ComPtr<Created> created = Created::create();
  HRESULT result = S_OK;
  if (const ComPtr<ICoreWebView2Environment10> environment10 = environment_.query<ICoreWebView2Environment10>()) {
    ComPtr<ICoreWebView2ControllerOptions> controller_options;
    result = environment10->CreateCoreWebView2ControllerOptions(controller_options.put());
    if (FAILED(result) || !controller_options) return webview_error(FAILED(result) ? result : E_POINTER);
    // The default profile, not in private mode: the pages' data persists in the user data folder.
    result = controller_options->put_IsInPrivateModeEnabled(FALSE);
    if (FAILED(result)) return webview_error(result);
    result = environment10->CreateCoreWebView2ControllerWithOptions(host_.get(), controller_options.get(), created.get());
  } else {
    result = environment_->CreateCoreWebView2Controller(host_.get(), created.get());
  }
  if (FAILED(result)) return webview_error(result);
  if (Status waited = dispatch_until([&] { return created->fired(); }); !waited) return webview_error(waited.error());
  if (FAILED(created->error())) return webview_error(created->error());
  if (!created->result()) return webview_error(E_POINTER);
  controller_ = created->result();
  const RECT bounds = client_rect(host_.get());
  if (result = controller_->put_Bounds(bounds); FAILED(result)) return webview_error(result);
  return {};
}

Status WebView::apply_settings() {
  ComPtr<ICoreWebView2Settings> settings;
  if (HRESULT result = webview_->get_Settings(settings.put()); FAILED(result) || !settings) {
    return webview_error(FAILED(result) ? result : E_POINTER);
  }
  for (const SettingStep& step : setting_steps) {
    ComPtr<IUnknown> version;
    const HRESULT found = settings->QueryInterface(step.introduced_in, reinterpret_cast<void**>(version.put()));
    const bool required = IsEqualIID(step.introduced_in, ICoreWebView2Settings::iid);
    if (FAILED(found) || !version) {
      if (required) return webview_error(FAILED(found) ? found : E_NOINTERFACE);
      continue;
    }
    if (HRESULT result = step.apply(version.get()); FAILED(result)) return webview_error(result);
  }
  return {};
}

Status WebView::apply_colour_scheme() {
  const ComPtr<ICoreWebView2_13> webview13 = webview_.query<ICoreWebView2_13>();
  if (!webview13) return {};
  ComPtr<ICoreWebView2Profile> profile;
  if (HRESULT result = webview13->get_Profile(profile.put()); FAILED(result) || !profile) {
    return webview_error(FAILED(result) ? result : E_POINTER);
  }
  const COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme =
      apps_use_dark_theme() ? COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK : COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT;
  if (HRESULT result = profile->put_PreferredColorScheme(scheme); FAILED(result)) return webview_error(result);
  return {};
}

WebView::~WebView() {
  webview_.reset();
  if (controller_) (void)controller_->Close();
  controller_.reset();
  environment_.reset();
}

void WebView::resize(int width, int height) {
  if (!host_) return;
  MoveWindow(host_.get(), 0, 0, width, height, TRUE);
  if (controller_) (void)controller_->put_Bounds(RECT{0, 0, width, height});
}

void WebView::parent_moved() {
  if (controller_) (void)controller_->NotifyParentWindowPositionChanged();
}

}  // namespace platform::win32
