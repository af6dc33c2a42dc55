// UTS #46 ToASCII and ToUnicode with the URL Standard's flags: CheckHyphens=false, CheckBidi=true,
// CheckJoiners=true, UseSTD3ASCIIRules=false, nontransitional, VerifyDnsLength=false.
#pragma once

#include <string>
#include <string_view>

namespace url::detail {

// Converts a domain (UTF-8, ill-formed sequences read as U+FFFD) and appends the ASCII result to
// `out`; returns false when UTS #46 records an error.
bool uts46_to_ascii(std::string_view domain, std::string& out);

// The same processing, with every label appended in Unicode (UTF-8); returns false when UTS #46
// records an error.
bool uts46_to_unicode(std::string_view domain, std::string& out);

}  // namespace url::detail
