// A minimal JSON reader for the conformance files: values, arrays, objects, strings (with \u
// escapes; a lone surrogate reads as U+FFFD, as a USVString conversion does), numbers as text.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace test_json {

// Declared ahead because the containers hold Values and Value holds the containers. The
// shared_ptrs inside the variant break the circle: they need no complete Array or Object where
// Value is defined.
struct Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>;

struct Null {};

// One JSON value of any kind; a default-constructed one is null. A number is kept as its text in
// the string alternative, so is_string() is true for 12 as well as for "12". Copying a Value
// shares its array or object instead of duplicating it.
struct Value {
  std::variant<Null, bool, std::string, std::shared_ptr<Array>, std::shared_ptr<Object>> data;

  bool is_null() const { return std::holds_alternative<Null>(data); }
  bool is_string() const { return std::holds_alternative<std::string>(data); }
  bool is_object() const { return std::holds_alternative<std::shared_ptr<Object>>(data); }
  bool is_bool() const { return std::holds_alternative<bool>(data); }
  // This and the three accessors below throw std::bad_variant_access when the value is of another
  // kind, so test the kind first.
  const std::string& string() const { return std::get<std::string>(data); }
  bool boolean() const { return std::get<bool>(data); }
  const Array& array() const { return *std::get<std::shared_ptr<Array>>(data); }
  const Object& object() const { return *std::get<std::shared_ptr<Object>>(data); }
  // The member `key` of an object, or nullptr.
  const Value* find(std::string_view key) const {
    // object() throws for a value that is not an object, so nullptr means only that the key is
    // absent.
    const auto& o = object();
    auto it = o.find(key);
    return it == o.end() ? nullptr : &it->second;
  }
};

// Recursive-descent reader making one pass over the text. pos_ is the next unread byte, and each
// reading method leaves it just past what it consumed. The text is only viewed, so it must outlive
// the Reader, while the Values returned own their strings. Any error throws with the current
// offset.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Value document() {
    Value v = value();
    skip_space();
    if (pos_ != text_.size()) fail("trailing text");
    return v;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;

  [[noreturn]] void fail(const char* what) const {
    throw std::runtime_error(std::string("JSON: ") + what + " at offset " + std::to_string(pos_));
  }
  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t')) ++pos_;
  }
  char peek() {
    skip_space();
    if (pos_ >= text_.size()) fail("unexpected end");
    return text_[pos_];
  }
  void expect(char c) {
    if (peek() != c) fail("unexpected character");
    ++pos_;
  }
  // Moves pos_ only on a full match, so value() can try one word after another from the same
  // place. Near the end substr returns a shorter piece, which cannot match.
  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  Value value() {
    const char c = peek();
    if (c == '{') return Value{std::make_shared<Object>(object())};
    if (c == '[') return Value{std::make_shared<Array>(array())};
    if (c == '"') return Value{string()};
    if (literal("null")) return Value{Null{}};
    if (literal("true")) return Value{true};
    if (literal("false")) return Value{false};
    // What is left must be a number. Its characters are kept as written, so 1.50 stays "1.50"; an
    // empty run means that no value starts here.
    const std::size_t start = pos_;
    while (pos_ < text_.size() && std::string_view("+-.0123456789eE").find(text_[pos_]) != std::string_view::npos) ++pos_;
    if (start == pos_) fail("unexpected value");
    return Value{std::string(text_.substr(start, pos_ - start))};
  }

  Object object() {
    Object o;
    expect('{');
    if (peek() == '}') return ++pos_, o;
    for (;;) {
      std::string key = (peek(), string());
      expect(':');
      // emplace does not overwrite, so with a duplicate key the first value stays, though the
      // later one is still read.
      o.emplace(std::move(key), value());
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      expect('}');
      return o;
    }
  }

  Array array() {
    Array a;
    expect('[');
    if (peek() == ']') return ++pos_, a;
    for (;;) {
      // After a comma another value is required: in [1,] value() meets the bracket, finds no
      // number characters and fails.
      a.push_back(value());
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      expect(']');
      return a;
    }
  }

  // Reads four hex digits, shifting each into the low four bits: 00e9 gives 0xE, then 0xE9. The
  // length is checked first so that the loop cannot run past the text.
  unsigned hex4() {
    if (pos_ + 4 > text_.size()) fail("short \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[pos_++];
      v <<= 4;
      if (h >= '0' && h <= '9') v |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f') v |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') v |= static_cast<unsigned>(h - 'A' + 10);
      else fail("bad \\u escape");
    }
    return v;
  }

  // Appends the shortest UTF-8 form: U+00E9 becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9. The
  // caller has already replaced surrogates, which have no UTF-8 form.
  static void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  std::string string() {
    expect('"');
    std::string out;
    for (;;) {
      // From here the text is read directly and not through peek(), which would swallow spaces
      // that belong to the string.
      if (pos_ >= text_.size()) fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          char32_t cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            const std::size_t save = pos_;
            pos_ += 2;
            const unsigned low = hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
              // 0x1F600.
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              pos_ = save;
            }
          }
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
          append_utf8(out, cp);
          break;
        }
        default: fail("bad escape");
      }
    }
  }
};

}  // namespace test_json
