// How far a domain label mixes writing systems, by the restriction levels of UTS #39 (Unicode Security
// Mechanisms) section 5.2: the test behind showing a host in Unicode only where it cannot pass for another.
#pragma once

#include <string_view>

namespace url {

// The levels of UTS #39 section 5.2, from the most restricted. The sixth, Unrestricted, is for
// characters outside an identifier profile; for hosts the profile is UTS #46 validity, which
// the URL parser has already enforced, so no host reaches it here.
enum class RestrictionLevel {
  ascii_only,
  single_script,
  highly_restrictive,
  moderately_restrictive,
  minimally_restrictive,
};

// The most restricted level that `label` (UTF-8, one label of a domain in its Unicode form;
// ill-formed sequences read as U+FFFD) qualifies for.
RestrictionLevel restriction_level(std::string_view label);

}  // namespace url
