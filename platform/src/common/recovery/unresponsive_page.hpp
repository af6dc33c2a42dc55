// What the player is asked when the page stops responding, the same on every backend: after a while
// without an answer from the page, a dialog titled as the game's window offers to wait or to reload;
// waiting asks again only after another while, and the dialog goes away by itself once the page answers.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace platform::detail::unresponsive_page {

// How long the page may be silent before the player is asked, and again after the player chose to wait.
inline constexpr std::chrono::seconds ask_after{10};
inline constexpr std::chrono::seconds ask_again_after{10};

inline constexpr std::string_view heading = "The game is not responding";
inline constexpr std::string_view explanation =
    "You can wait for it to respond, or reload it. Your saved data is kept either way.";
inline constexpr std::string_view wait_button = "Wait";
inline constexpr std::string_view reload_button = "Reload";

// The site the question names for the page at `address`: its origin with the host as a permission
// prompt shows it (permissions/site_permissions.hpp), or, for a page without a site of its own
// (data:, about:blank), its origin's serialisation, "null".
std::string site_named(std::string_view address);

}  // namespace platform::detail::unresponsive_page
