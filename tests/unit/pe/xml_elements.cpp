/*
 * Scans XML text from front to back and collects each start tag with its attributes and nesting
 * depth. The main loop chooses a branch by the characters after "<", and the small helpers share
 * and advance one position in the text. Malformed input ends the scan with an exception, so no
 * partial list is returned.
 */
#include "xml_elements.hpp"

#include <stdexcept>

namespace pe {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Excluding "=", quotes, "/" and ">" lets a name end at the right place in x="1" or <b/> without
// any space.
bool is_name_char(char c) { return !is_space(c) && c != '=' && c != '>' && c != '/' && c != '"' && c != '\''; }

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  std::vector<XmlElement> run() {
    std::vector<XmlElement> elements;
    int depth = 0;
    // A UTF-8 byte-order mark may precede the declaration.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    while (true) {
      skip_space();
      if (pos_ >= text_.size()) break;
      if (text_[pos_] != '<') throw std::runtime_error("text outside elements at offset " + std::to_string(pos_));
      // The special openings must be tested before the last branch, which takes any other "<" as a
      // start tag.
      if (starts_with("<?")) {
        skip_past("?>");
      } else if (starts_with("<!--")) {
        skip_past("-->");
      } else if (starts_with("</")) {
        skip_past(">");
        --depth;
      } else {
        ++pos_;
        // The depth is stored before an open tag raises it. In <a><b/></a>, a gets 0 and b gets 1,
        // and the self-closing b leaves the counter alone.
        XmlElement element{read_name(), {}, depth};
        while (true) {
          skip_space();
          if (starts_with("/>")) {
            pos_ += 2;
            break;
          }
          if (starts_with(">")) {
            ++pos_;
            ++depth;
            break;
          }
          std::string name = read_name();
          skip_space();
          expect('=');
          skip_space();
          // The value is kept as written, without decoding entities; a repeated attribute keeps
          // its last value.
          element.attributes[name] = read_quoted();
        }
        elements.push_back(std::move(element));
      }
    }
    // For <a><b/> the counter is still 1 here, so the unclosed element is refused.
    if (depth != 0) throw std::runtime_error("unbalanced elements");
    return elements;
  }

 private:
  // Near the end of the text substr returns fewer characters, so the comparison fails without
  // reading past it.
  bool starts_with(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }
  void skip_past(std::string_view end) {
    const auto at = text_.find(end, pos_);
    if (at == std::string_view::npos) throw std::runtime_error("unterminated markup");
    pos_ = at + end.size();
  }
  void expect(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) throw std::runtime_error(std::string("expected '") + c + "'");
    ++pos_;
  }
  std::string read_name() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
    // Refusing an empty name also ends the attribute loop when the text stops inside a tag.
    if (pos_ == start) throw std::runtime_error("expected a name at offset " + std::to_string(start));
    return std::string(text_.substr(start, pos_ - start));
  }
  std::string read_quoted() {
    if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) {
      throw std::runtime_error("unquoted attribute value");
    }
    const char quote = text_[pos_++];
    // Only the same quote character closes the value, so the other kind may appear inside it.
    const auto end = text_.find(quote, pos_);
    if (end == std::string_view::npos) throw std::runtime_error("unterminated attribute value");
    std::string value(text_.substr(pos_, end - pos_));
    pos_ = end + 1;
    return value;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// The elements own their strings, so the text need only live for this call.
std::vector<XmlElement> scan_xml_elements(std::string_view text) { return Scanner(text).run(); }

}  // namespace pe
