// The stand-in's profile object (ICoreWebView2Profile), reached through ICoreWebView2_13::get_Profile:
// the profile name and private mode the controller was created with, and the preferred colour scheme.
#pragma once

#include <string>

#include "com_pointer.hpp"
#include "win32/webview2/webview2_abi.hpp"

namespace fake_webview2 {

struct ProfileSetup {
  std::wstring name;  // "" asks for the default profile, which the runtime names "Default"
  bool in_private_mode = false;
  std::wstring user_data_folder;
};

ComPtr<webview2::ICoreWebView2Profile> make_profile(const ProfileSetup& setup);

}  // namespace fake_webview2
