// Loading of the web-platform-tests URL suites from TALVENOR_TESTDATA_DIR, and the test-case
// records the suites' tests are parameterised with.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace wpt {

// One case of urltestdata.json; components are present for cases that parse.
struct UrlCase {
  std::size_t index = 0;
  std::string input;
  std::optional<std::string> base;
  bool failure = false;
  std::string href, protocol, username, password, host, hostname, port, pathname, search, hash;
  std::optional<std::string> origin;
};

// One case of toascii.json: the host an input becomes, or none when it must fail.
struct ToAsciiCase {
  std::size_t index = 0;
  std::string input;
  std::optional<std::string> output;
};

// One case of percent-encoding.json, for UTF-8.
struct PercentEncodingCase {
  std::size_t index = 0;
  std::string input;
  std::string output;
};

std::vector<UrlCase> url_cases();
// Cases in the form of urltestdata.json from another file (the differential test's).
std::vector<UrlCase> url_cases_in(const std::string& path);
std::vector<ToAsciiCase> to_ascii_cases();
std::vector<PercentEncodingCase> percent_encoding_cases();

// gtest prints parameters with these; inputs are shown escaped.
std::string escaped(const std::string& s);
void PrintTo(const UrlCase& c, std::ostream* out);
void PrintTo(const ToAsciiCase& c, std::ostream* out);
void PrintTo(const PercentEncodingCase& c, std::ostream* out);

}  // namespace wpt
