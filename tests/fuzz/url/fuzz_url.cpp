// Fuzzes the URL parser: any bytes parse or fail without a crash, and a serialisation parses again
// to the same serialisation. Bytes after a TAB are also tried as a base URL for the part before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "url/url.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// The serialisation is ASCII, parses again, and gives itself and the same components back.
void check_round_trip(const url::Url& u) {
  for (char c : u.href()) check(static_cast<unsigned char>(c) < 0x80);
  const url::ParseResult again = url::parse(u.href());
  check(again.ok());
  const url::Url& v = again.value();
  check(v.href() == u.href());
  check(v.protocol() == u.protocol() && v.username() == u.username() && v.password() == u.password() &&
        v.host() == u.host() && v.port() == u.port() && v.pathname() == u.pathname() &&
        v.search() == u.search() && v.hash() == u.hash());
  (void)u.origin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const url::ParseResult whole = url::parse(input);
  if (whole) check_round_trip(whole.value());

  const std::size_t tab = input.find('\t');
  if (tab != std::string_view::npos) {
    const url::ParseResult base = url::parse(input.substr(tab + 1));
    if (base) {
      const url::ParseResult relative = url::parse(input.substr(0, tab), &base.value());
      if (relative) check_round_trip(relative.value());
    }
  }
  return 0;
}
