// Our ICoreWebView2EnvironmentOptions: the getters hand out CoTaskMemAlloc'd copies, as the runtime
// frees them; options we have no value for keep the SDK defaults.
#include "environment_options.hpp"

#include "com_object.hpp"

namespace platform::win32 {
namespace {

// The copy has room for the terminator: "en-US" takes (5 + 1) * 2 = 12 bytes. An empty option
// still comes out as an allocated, zero-length string and not as null, and `*out` is written only
// once the allocation has succeeded.
HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return E_OUTOFMEMORY;
  text.copy(copy, text.size());
  // std::wstring::copy writes no terminator of its own.
  copy[text.size()] = L'\0';
  *out = copy;
  return S_OK;
}

// Null clears the option; it has to be turned into an empty string first, as a std::wstring cannot
// be assigned from a null pointer.
HRESULT copy_in(LPCWSTR text, std::wstring& into) {
  into = text != nullptr ? text : L"";
  return S_OK;
}

class EnvironmentOptions final : public ComObject<webview2::ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(EnvironmentOptionValues values) : values_(std::move(values)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copy_out(values_.additional_browser_arguments, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    return copy_in(value, values_.additional_browser_arguments);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_out(values_.language, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return copy_in(value, values_.language); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_out(values_.target_compatible_browser_version, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return copy_in(value, values_.target_compatible_browser_version);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = allow_single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    allow_single_sign_on_ = allow;
    return S_OK;
  }

 private:
  EnvironmentOptionValues values_;
  BOOL allow_single_sign_on_ = FALSE;
};

}  // namespace

ComPtr<webview2::ICoreWebView2EnvironmentOptions> make_environment_options(EnvironmentOptionValues values) {
  return ComPtr<webview2::ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(std::move(values)));
}

std::wstring browser_arguments(bool autoplay) {
  // The features share one switch, separated by commas, because Chromium keeps only the last value
  // of a switch given twice.
  std::wstring arguments = L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
  // The leading space separates this switch from the one before it.
  if (autoplay) arguments += L" --autoplay-policy=no-user-gesture-required";
  return arguments;
}

std::wstring user_interface_language() {
  wchar_t name[32] = {};
  const int length =
      LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, 32, LOCALE_ALLOW_NEUTRAL_NAMES);
  // The length counts the terminator: "en-US" gives 6, of which 5 characters are kept. A failure
  // gives 0, which would wrap around in the subtraction, so anything up to 1 becomes the empty
  // string.
  return length > 1 ? std::wstring(name, static_cast<std::size_t>(length - 1)) : std::wstring();
}

}  // namespace platform::win32
