/*
 * Turns the JSON suite files into plain records for the parameterised tests. Each loader parses a
 * whole file, walks its top-level array, skips entries that are not objects and copies out the
 * strings, so the records do not depend on the parsed document. A record's index counts the cases
 * kept, not the entries in the file. A file that cannot be opened or parsed throws. The printing
 * functions at the end show a case by that index and its escaped input.
 */
#include "wpt_data.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "json.hpp"

namespace wpt {
namespace {

test_json::Value load_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path);
  std::stringstream text;
  text << file.rdbuf();
  // The temporary string lives until the end of this statement, so the Reader's view of it stays
  // valid while document() runs.
  return test_json::Reader(text.str()).document();
}

test_json::Value load(const std::string& name) { return load_file(std::string(TALVENOR_TESTDATA_DIR) + "/wpt/" + name); }

// A missing member and one that is not a string both read as "", so entries without components
// need no special handling.
std::string member(const test_json::Value& v, const char* key) {
  const test_json::Value* m = v.find(key);
  return m && m->is_string() ? m->string() : std::string();
}

}  // namespace

std::vector<UrlCase> url_cases() { return url_cases_in(std::string(TALVENOR_TESTDATA_DIR) + "/wpt/urltestdata.json"); }

std::vector<UrlCase> url_cases_in(const std::string& path) {
  std::vector<UrlCase> cases;
  const test_json::Value doc = load_file(path);
  for (const test_json::Value& entry : doc.array()) {
    if (!entry.is_object()) continue;  // comments
    UrlCase c;
    c.index = cases.size();
    c.input = member(entry, "input");
    // A null or missing base leaves c.base unset, which means parsing without a base; an empty
    // string would be a base that has to parse.
    if (const auto* base = entry.find("base"); base && base->is_string()) c.base = base->string();
    if (const auto* failure = entry.find("failure"); failure && failure->is_bool()) c.failure = failure->boolean();
    c.href = member(entry, "href");
    c.protocol = member(entry, "protocol");
    c.username = member(entry, "username");
    c.password = member(entry, "password");
    c.host = member(entry, "host");
    c.hostname = member(entry, "hostname");
    c.port = member(entry, "port");
    c.pathname = member(entry, "pathname");
    c.search = member(entry, "search");
    c.hash = member(entry, "hash");
    // Stays unset when the entry has no origin, so that the check can leave out the comparison
    // instead of expecting "".
    if (entry.find("origin")) c.origin = member(entry, "origin");
    cases.push_back(std::move(c));
  }
  return cases;
}

std::vector<ToAsciiCase> to_ascii_cases() {
  std::vector<ToAsciiCase> cases;
  const test_json::Value doc = load("toascii.json");
  for (const test_json::Value& entry : doc.array()) {
    if (!entry.is_object()) continue;
    ToAsciiCase c;
    c.index = cases.size();
    c.input = member(entry, "input");
    // A null output leaves the optional unset, which marks an input that must fail.
    if (const auto* output = entry.find("output"); output && output->is_string()) c.output = output->string();
    cases.push_back(std::move(c));
  }
  return cases;
}

std::vector<PercentEncodingCase> percent_encoding_cases() {
  std::vector<PercentEncodingCase> cases;
  const test_json::Value doc = load("percent-encoding.json");
  for (const test_json::Value& entry : doc.array()) {
    if (!entry.is_object()) continue;
    PercentEncodingCase c;
    c.index = cases.size();
    c.input = member(entry, "input");
    // The output is an object keyed by encoding name. It is dereferenced without a test, so every
    // object entry must have one.
    c.output = member(*entry.find("output"), "utf-8");
    cases.push_back(std::move(c));
  }
  return cases;
}

std::string escaped(const std::string& s) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out = "\"";
  // Taken as unsigned so that bytes from 0x80 up are not negative and pass through as UTF-8. A
  // newline, 0x0A, is written as \x0A.
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void PrintTo(const UrlCase& c, std::ostream* out) {
  *out << "#" << c.index << " " << escaped(c.input) << " base " << (c.base ? escaped(*c.base) : "none");
}
void PrintTo(const ToAsciiCase& c, std::ostream* out) { *out << "#" << c.index << " " << escaped(c.input); }
void PrintTo(const PercentEncodingCase& c, std::ostream* out) { *out << "#" << c.index << " " << escaped(c.input); }

}  // namespace wpt
