// The engine's switches for a browser's web platform, as data. Settings are the engine's public
// properties; features are its named switches of webkit_settings_get_all_features(), looked up by
// identifier, so that a name this engine version lacks is skipped rather than guessed at.
#include "web_platform.hpp"

#include <array>
#include <string>
#include <string_view>

#include "platform/log.hpp"

namespace platform::gtk {
namespace {

// Settings that only exist as properties. An engine built without one of these capabilities keeps
// the property and ignores it.
// (getUserMedia needs no switch: "enable-media-stream" is on by default.)
constexpr std::array<const char*, 2> enabled_settings{
    "enable-webrtc",           // RTCPeerConnection and data channels: peer-to-peer play, voice chat
    "enable-encrypted-media",  // requestMediaKeySystemAccess (Clear Key and what the media stack has)
};

// Features a browser has on and a game may use; the engine ships them off.
constexpr std::array<std::string_view, 5> enabled_features{
    "StorageAPI",                // navigator.storage.persist() and persisted()
    "StorageAPIEstimate",        // navigator.storage.estimate(): the quota before a large download
    "AllowWebGLInWorkers",       // WebGL on an OffscreenCanvas in a worker
    "GamepadVibrationActuator",  // Gamepad.vibrationActuator: rumble
    "ScreenOrientationAPI",      // screen.orientation, which game frameworks read for their layout
};

}  // namespace

void enable_web_platform(WebKitSettings* settings) {
  for (const char* setting : enabled_settings) g_object_set(settings, setting, TRUE, nullptr);
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (std::string_view wanted : enabled_features) {
    bool found = false;
    for (gsize i = 0; i < webkit_feature_list_get_length(features) && !found; ++i) {
      WebKitFeature* feature = webkit_feature_list_get(features, i);
      if (wanted != webkit_feature_get_identifier(feature)) continue;
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
      found = true;
    }
    if (!found) log::debug("the web engine has no feature called " + std::string(wanted));
  }
  webkit_feature_list_unref(features);
}

}  // namespace platform::gtk
