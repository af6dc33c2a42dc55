// url-parse: for each line of standard input, "input" or "input<TAB>base", prints the parsed URL's
// href, or "failure: <Kind>" (the base's kind when the base itself is no URL).
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace {

// Appends exactly one newline-terminated line to out on every path, so output lines stay matched
// to input lines.
void print_line(std::string& out, std::string_view line) {
  const std::size_t tab = line.find('\t');
  // Without a tab, find gives npos and substr keeps the whole line.
  std::string_view input = line.substr(0, tab);
  std::optional<url::ParseResult> base;
  if (tab != std::string_view::npos) {
    // Only the first tab splits: "a<TAB>b<TAB>c" has the base "b<TAB>c". A trailing tab gives an
    // empty base, which is still parsed rather than treated as absent.
    base = url::parse(line.substr(tab + 1));
    if (!*base) {
      out.append("failure: ").append(url::name(base->error())).push_back('\n');
      return;
    }
  }
  const url::ParseResult result = url::parse(input, base ? &base->value() : nullptr);
  if (result) {
    out.append(result.value().href());
  } else {
    out.append("failure: ").append(url::name(result.error()));
  }
  out.push_back('\n');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::cerr << "usage: " << argv[0] << " < lines\n"
              << "Each line is an address, optionally followed by a TAB and a base URL. Prints the\n"
              << "address's serialisation per line, or \"failure: <Kind>\".\n";
    return std::string_view(argv[1]) == "--help" ? 0 : 2;
  }
  std::ios::sync_with_stdio(false);
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  std::string out;
  out.reserve(input.size() + input.size() / 4);
  // An empty line in the middle still gets its result, but a final newline adds none: "a\n\nb\n"
  // makes three calls. Without that newline, start ends at size + 1, which also stops the loop.
  for (std::size_t start = 0; start < input.size();) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    print_line(out, std::string_view(input).substr(start, end - start));
    start = end + 1;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
