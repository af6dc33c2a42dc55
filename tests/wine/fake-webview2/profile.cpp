/*
 * Answers the profile calls from values copied out of a ProfileSetup and logs each call through a
 * CallRecord. Name, private mode and user data folder are fixed when the object is made; the
 * preferred colour scheme is the one value a caller can change. The class is local to this file,
 * so callers reach it through make_profile and the interface.
 */
#include "profile.hpp"

#include "com_object.hpp"

namespace fake_webview2 {
namespace {

using webview2::COREWEBVIEW2_PREFERRED_COLOR_SCHEME;
using webview2::ICoreWebView2Profile;

class Profile final : public ComObject<ICoreWebView2Profile> {
 public:
  explicit Profile(const ProfileSetup& setup)
      : ComObject("ICoreWebView2Profile", {IID_IUnknown, ICoreWebView2Profile::iid}),
        name_(setup.name.empty() ? L"Default" : setup.name),
        in_private_mode_(setup.in_private_mode),
        user_data_folder_(setup.user_data_folder) {}

  HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* value) override {
    CallRecord record("ICoreWebView2Profile.get_ProfileName");
    return record.finish(copy_to_caller(name_, value));
  }
  HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) override {
    CallRecord record("ICoreWebView2Profile.get_IsInPrivateModeEnabled");
    if (value == nullptr) return record.finish(E_POINTER);
    *value = in_private_mode_ ? TRUE : FALSE;
    return record.finish(S_OK);
  }
  // Where the runtime keeps a profile inside the user data folder.
  HRESULT STDMETHODCALLTYPE get_ProfilePath(LPWSTR* value) override {
    CallRecord record("ICoreWebView2Profile.get_ProfilePath");
    // Uses the name with its default already filled in: folder C:\data and an empty setup name
    // give C:\data\EBWebView\Default.
    return record.finish(copy_to_caller(user_data_folder_ + L"\\EBWebView\\" + name_, value));
  }
  HRESULT STDMETHODCALLTYPE get_DefaultDownloadFolderPath(LPWSTR* value) override {
    (void)value;
    // The refused call is still logged, and the out pointer is left untouched.
    return CallRecord("ICoreWebView2Profile.get_DefaultDownloadFolderPath").finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE put_DefaultDownloadFolderPath(LPCWSTR value) override {
    return CallRecord("ICoreWebView2Profile.put_DefaultDownloadFolderPath").arg("value", value).finish(E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE get_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME* value) override {
    CallRecord record("ICoreWebView2Profile.get_PreferredColorScheme");
    if (value == nullptr) return record.finish(E_POINTER);
    *value = color_scheme_;
    return record.finish(S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME value) override {
    CallRecord record("ICoreWebView2Profile.put_PreferredColorScheme");
    // Logged ahead of the range check, so a refused value shows up in the log too.
    record.arg("value", static_cast<int>(value));
    // Comparing with the first and last scheme is enough because the values between them are
    // consecutive. A value outside leaves the stored scheme as it was.
    if (value < webview2::COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO ||
        value > webview2::COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK) {
      return record.finish(E_INVALIDARG);
    }
    color_scheme_ = value;
    return record.finish(S_OK);
  }

 private:
  std::wstring name_;
  bool in_private_mode_;
  std::wstring user_data_folder_;
  COREWEBVIEW2_PREFERRED_COLOR_SCHEME color_scheme_ = webview2::COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO;
};

}  // namespace

// Each call makes a separate profile, so a scheme set on one is not seen through another.
ComPtr<webview2::ICoreWebView2Profile> make_profile(const ProfileSetup& setup) {
  return ComPtr<webview2::ICoreWebView2Profile>::adopt(new Profile(setup));
}

}  // namespace fake_webview2
