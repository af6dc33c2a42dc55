// Names for downloaded files: the server's suggested name made safe to use as one file in the
// download folder, and the numbered names ("report (1).pdf") tried when that file exists already.
#pragma once

#include <string>
#include <string_view>

namespace platform::detail {

// The last path component of `suggested`, with control characters and the path separators of every
// system replaced by "_" and leading dots and surrounding spaces dropped; "download" when nothing
// usable is left. The result is never ".", ".." or empty, and never names a folder other than its own.
std::string safe_download_name(std::string_view suggested);

// The n-th alternative to `name` (n >= 1): " (n)" inserted before the extension, where a compressed
// tar archive keeps its double extension ("a.tar.gz" gives "a (1).tar.gz"); n == 0 gives `name`.
std::string numbered_download_name(std::string_view name, unsigned n);

// The first n from 0 whose numbered name (above) `taken` does not claim, or `limit` when every n
// below it is taken.
template <class Taken>
unsigned first_free_download_number(std::string_view name, unsigned limit, Taken taken) {
  unsigned n = 0;
  while (n < limit && taken(numbered_download_name(name, n))) ++n;
  return n;
}

}  // namespace platform::detail
