// The pages the shell shows in place of one it cannot show: the game that stopped again and again, and
// a load that failed. They are shell UI shown for the address that failed (so reload, the button and
// the back key act on that address), never assets; any text from outside is escaped.
#pragma once

#include <string>
#include <string_view>

namespace platform::detail {

// `text` as HTML text or attribute content: & < > " ' as character references, the rest as it is.
std::string escape_html(std::string_view text);

// The page shown for `address` when the page's web process ended twice within a short time.
std::string stopped_page_html(std::string_view address);

// Why a load failed, in plain words, from the engine's kind of error.
enum class LoadFailure { unreachable, no_such_address, unsupported_address, cannot_show, untrusted_connection, other };

// The page shown for a failed load of `address`: what went wrong (`failure`, and the engine's own
// words in `engine_reason`), whether it is tried again by itself, and a "Try again" button.
std::string failed_load_html(std::string_view address, LoadFailure failure, std::string_view engine_reason,
                             bool retried_by_itself);

}  // namespace platform::detail
