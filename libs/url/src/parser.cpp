// The basic URL parser of the WHATWG URL Standard (without state override), one block per state in
// the standard's order. The URL record is written straight into its serialisation: the components
// are produced in serialisation order, so each "set url's X" appends and records where X lies.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "ascii.hpp"
#include "byte_scan.hpp"
#include "char_classes.hpp"
#include "host.hpp"
#include "percent_encode.hpp"
#include "url/url.hpp"
#include "utf8.hpp"

namespace url {
namespace detail {
namespace {

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

struct SpecialScheme {
  std::string_view name;
  std::int32_t default_port;  // -1: none
};

constexpr SpecialScheme special_schemes[] = {
    {"ftp", 21}, {"file", -1}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443},
};

const SpecialScheme* find_special_scheme(std::string_view scheme) {
  for (const SpecialScheme& s : special_schemes) {
    if (s.name == scheme) return &s;
  }
  return nullptr;
}

constexpr int eof = -1;

// A Windows drive letter: an ASCII alpha followed by ':' or '|'; normalized when it is ':'.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
bool starts_with_windows_drive_letter(std::string_view s) {
  return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

bool ascii_case_insensitive_equal(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lowercase(x) == y; });
}
bool is_single_dot_segment(std::string_view s) {
  if (s.empty() || s.size() > 3 || (s[0] != '.' && s[0] != '%')) return false;
  return s == "." || ascii_case_insensitive_equal(s, "%2e");
}
bool is_double_dot_segment(std::string_view s) {
  if (s.size() < 2 || s.size() > 6 || (s[0] != '.' && s[0] != '%')) return false;
  return s == ".." || ascii_case_insensitive_equal(s, ".%2e") || ascii_case_insensitive_equal(s, "%2e.") ||
         ascii_case_insensitive_equal(s, "%2e%2e");
}

// What one pass over the input finds: whether it needs the slower steps below.
struct InputTraits {
  bool non_ascii = false;
  bool tab_or_newline = false;
};

InputTraits scan(std::string_view input) {
  // Eight bytes at a time: any high bit means non-ASCII; any byte below 0x0E may be a tab or
  // newline, which the rare inputs with C0 controls then check exactly.
  constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
  std::uint64_t high = 0, small = 0;
  std::size_t i = 0;
  for (; i + 8 <= input.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, input.data() + i, 8);
    high |= word;
    small |= (word - ones * 0x0E) & ~word;
  }
  bool tail_small = false;
  if (i < input.size() && input.size() >= 8) {
    // The last eight bytes as one more word (overlapping some already seen, which changes nothing).
    std::uint64_t word;
    std::memcpy(&word, input.data() + input.size() - 8, 8);
    high |= word;
    small |= (word - ones * 0x0E) & ~word;
  } else {
    for (; i < input.size(); ++i) {
      high |= static_cast<unsigned char>(input[i]);
      tail_small |= static_cast<unsigned char>(input[i]) < 0x0E;
    }
  }
  InputTraits traits;
  traits.non_ascii = (high & highs) != 0;
  if ((small & highs) != 0 || tail_small) {
    traits.tab_or_newline = std::any_of(input.begin(), input.end(), is_ascii_tab_or_newline);
  }
  return traits;
}

// Leading and trailing C0 controls and spaces go; ASCII tabs and newlines go wherever they are.
std::string_view preprocess(std::string_view input, bool tab_or_newline, std::string& storage) {
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  if (tab_or_newline) {
    storage.reserve(input.size());
    for (char c : input) {
      if (!is_ascii_tab_or_newline(c)) storage.push_back(c);
    }
    input = storage;
  }
  return input;
}

}  // namespace

class Parser {
 public:
  Parser(std::string_view input, const Url* base) : input_(input), base_(base) {}

  ParseResult run();

 private:
  using Offset = std::ptrdiff_t;

  std::string_view input_;
  const Url* base_;
  Url url_;
  std::string& out_ = url_.href_;
  State state_ = State::scheme_start;
  Offset pointer_ = 0;
  std::int32_t default_port_ = -1;
  bool is_file_ = false;
  std::size_t segment_start_ = 0;  // where the open path segment's '/' is, while segment_open_
  bool segment_open_ = false;

  int at(Offset i) const {
    return i < static_cast<Offset>(input_.size()) ? static_cast<unsigned char>(input_[static_cast<std::size_t>(i)]) : eof;
  }
  // The code points after the current one.
  std::string_view remaining() const { return input_.substr(std::min(input_.size(), static_cast<std::size_t>(pointer_ + 1))); }
  std::string_view from_pointer() const { return input_.substr(std::min(input_.size(), static_cast<std::size_t>(pointer_))); }
  bool is_special_backslash(int c) const { return c == '\\' && url_.special_; }

  // --- writing the URL record ---------------------------------------------------------------------

  void set_scheme_end() {
    url_.scheme_end_ = out_.size();
    const std::string_view scheme(out_);
    const SpecialScheme* special = find_special_scheme(scheme);
    url_.special_ = special != nullptr;
    default_port_ = special ? special->default_port : -1;
    is_file_ = scheme == "file";
    out_.push_back(':');
    url_.username_start_ = url_.username_end_ = url_.host_start_ = url_.host_end_ = out_.size();
  }

  void set_scheme_from_base() {
    out_.assign(base_->protocol());
    out_.pop_back();
    set_scheme_end();
  }

  // Starts an authority: "//" and, so far, an empty host.
  void begin_authority() {
    out_.append("//");
    url_.has_host_ = true;
    url_.username_start_ = url_.username_end_ = url_.host_start_ = url_.host_end_ = out_.size();
  }

  // The authority (or its absence) is complete: the path starts here.
  void end_authority() {
    if (!url_.has_host_) url_.username_start_ = url_.username_end_ = url_.host_start_ = url_.host_end_ = out_.size();
    url_.authority_end_ = url_.pathname_start_ = out_.size();
  }

  // Sets url's username, password, host and port to base's.
  void copy_authority_from_base() {
    if (base_->has_host_) {
      const std::size_t from = base_->scheme_end_ + 1, shift = out_.size() - from;
      out_.append(std::string_view(base_->href_).substr(from, base_->authority_end_ - from));
      url_.has_host_ = true;
      url_.username_start_ = base_->username_start_ + shift;
      url_.username_end_ = base_->username_end_ + shift;
      url_.host_start_ = base_->host_start_ + shift;
      url_.host_end_ = base_->host_end_ + shift;
      url_.port_ = base_->port_;
    }
    end_authority();
  }

  void set_host_from_base() {
    out_.append(base_->hostname());
    url_.host_end_ = out_.size();
  }

  void copy_path_from_base() { out_.append(base_->pathname()); }

  void copy_query_from_base() {
    if (!base_->has_query()) return;
    url_.query_start_ = out_.size();
    const std::size_t end = base_->fragment_start_ != Url::npos ? base_->fragment_start_ : base_->href_.size();
    out_.append(std::string_view(base_->href_).substr(base_->query_start_, end - base_->query_start_));
  }

  void start_query() {
    url_.query_start_ = out_.size();
    out_.push_back('?');
  }
  void start_fragment() {
    url_.fragment_start_ = out_.size();
    out_.push_back('#');
  }

  std::string_view path() const { return std::string_view(out_).substr(url_.pathname_start_); }

  // Shortens url's path: drops its last segment, unless that is a file URL's only drive letter.
  void shorten_path() {
    const std::string_view p = path();
    if (is_file_ && p.size() == 3 && p[0] == '/' && is_normalized_windows_drive_letter(p.substr(1))) return;
    const std::size_t last = p.rfind('/');
    if (last != std::string_view::npos) out_.resize(url_.pathname_start_ + last);
  }

  // When a URL without a host has a path whose first segment is empty, "/." keeps the serialisation
  // from reading as an authority.
  void finish() {
    if (!url_.has_host_ && !url_.opaque_path_ && path().size() > 1 && path().substr(0, 2) == "//") {
      out_.insert(url_.pathname_start_, "/.");
      url_.pathname_start_ += 2;
      if (url_.query_start_ != Url::npos) url_.query_start_ += 2;
      if (url_.fragment_start_ != Url::npos) url_.fragment_start_ += 2;
    }
  }

  // --- the states ---------------------------------------------------------------------------------

  Outcome run_states();
  Outcome authority_state();
  Outcome host_state();
  Outcome port_state();
  Outcome file_host_state();
  void path_state(int c);
  struct PlainSegments {
    std::size_t end;   // after the last of them: at '/', '?', '#' or the end of the input
    std::size_t last;  // where the last of them starts
  };
  PlainSegments plain_segments() const;
};

ParseResult Parser::run() {
  // One allocation for the serialisation: a relative reference copies parts of the base's.
  out_.reserve(input_.size() + (base_ ? base_->href_.size() : 0) + 8);
  if (const Outcome outcome = run_states(); outcome.failed()) return outcome.error();
  finish();
  return std::move(url_);
}

// Runs the states over every code point and then once more on the end of the input (EOF).
Outcome Parser::run_states() {
  for (;; ++pointer_) {
    int c = at(pointer_);
    switch (state_) {
      case State::scheme_start:
        if (c != eof && is_ascii_alpha(static_cast<char>(c))) {
          out_.push_back(ascii_lowercase(static_cast<char>(c)));
          state_ = State::scheme;
        } else {
          state_ = State::no_scheme;
          --pointer_;
          break;
        }
        c = at(++pointer_);  // the scheme state, next in this order, goes on with the next code point
        [[fallthrough]];

      case State::scheme: {
        // Take the whole run of scheme code points at once.
        const auto is_scheme_code_point = [](int ch) {
          return ch != eof && (is_ascii_alphanumeric(static_cast<char>(ch)) || ch == '+' || ch == '-' || ch == '.');
        };
        const Offset start = pointer_;
        while (is_scheme_code_point(c)) c = at(++pointer_);
        const std::size_t written = out_.size();
        out_.resize(written + static_cast<std::size_t>(pointer_ - start));
        std::transform(input_.begin() + start, input_.begin() + pointer_, out_.begin() + static_cast<Offset>(written),
                       ascii_lowercase);
        if (c == ':') {
          set_scheme_end();
          if (is_file_) {
            state_ = State::file;
          } else if (url_.special_ && base_ && base_->scheme() == url_.scheme()) {
            state_ = State::special_relative_or_authority;
          } else if (url_.special_) {
            state_ = State::special_authority_slashes;
          } else if (!remaining().empty() && remaining()[0] == '/') {
            state_ = State::path_or_authority;
            ++pointer_;
          } else {
            end_authority();
            url_.opaque_path_ = true;
            state_ = State::opaque_path;
          }
        } else {
          out_.clear();
          state_ = State::no_scheme;
          pointer_ = -1;  // start over from the first code point
        }
        break;
      }

      case State::no_scheme:
        if (!base_ || (base_->opaque_path_ && c != '#')) return ParseError::RelativeUrlWithoutBase;
        if (base_->opaque_path_ && c == '#') {
          set_scheme_from_base();
          end_authority();
          url_.opaque_path_ = true;
          copy_path_from_base();
          copy_query_from_base();
          start_fragment();
          state_ = State::fragment;
        } else if (base_->scheme() != "file") {
          state_ = State::relative;
          --pointer_;
        } else {
          state_ = State::file;
          --pointer_;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && remaining().substr(0, 1) == "/") {
          state_ = State::special_authority_ignore_slashes;
          ++pointer_;
        } else {
          state_ = State::relative;
          --pointer_;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state_ = State::authority;
        } else {
          end_authority();
          state_ = State::path;
          --pointer_;
        }
        break;

      case State::relative:
        set_scheme_from_base();
        if (c == '/' || is_special_backslash(c)) {
          state_ = State::relative_slash;
        } else {
          copy_authority_from_base();
          copy_path_from_base();
          if (c == '?') {
            start_query();
            state_ = State::query;
          } else if (c == '#') {
            copy_query_from_base();
            start_fragment();
            state_ = State::fragment;
          } else if (c != eof) {
            shorten_path();
            state_ = State::path;
            --pointer_;
          } else {
            copy_query_from_base();
          }
        }
        break;

      case State::relative_slash:
        if (url_.special_ && (c == '/' || c == '\\')) {
          state_ = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state_ = State::authority;
        } else {
          copy_authority_from_base();
          state_ = State::path;
          --pointer_;
        }
        break;

      // From here to the host each state goes on to the next one in this order, so it falls through
      // to it with the code point that one starts on rather than going round the loop.
      case State::special_authority_slashes:
        if (c == '/' && remaining().substr(0, 1) == "/") {
          state_ = State::special_authority_ignore_slashes;
          ++pointer_;
          c = at(++pointer_);
        } else {
          state_ = State::special_authority_ignore_slashes;
        }
        [[fallthrough]];

      case State::special_authority_ignore_slashes:
        while (c == '/' || c == '\\') c = at(++pointer_);  // every further slash is ignored at once
        state_ = State::authority;
        [[fallthrough]];

      case State::authority:
        if (const Outcome outcome = authority_state(); outcome.failed()) return outcome;
        ++pointer_;  // onto the host's first code point
        [[fallthrough]];

      case State::host:
        if (const Outcome outcome = host_state(); outcome.failed()) return outcome;
        break;

      case State::port:
        if (const Outcome outcome = port_state(); outcome.failed()) return outcome;
        break;

      case State::file:
        if (out_.empty()) {
          out_.assign("file");
          set_scheme_end();
        }
        begin_authority();
        if (c == '/' || c == '\\') {
          state_ = State::file_slash;
        } else if (base_ && base_->scheme() == "file") {
          set_host_from_base();
          end_authority();
          copy_path_from_base();
          if (c == '?') {
            start_query();
            state_ = State::query;
          } else if (c == '#') {
            copy_query_from_base();
            start_fragment();
            state_ = State::fragment;
          } else if (c != eof) {
            if (!starts_with_windows_drive_letter(from_pointer())) {
              shorten_path();
            } else {
              out_.resize(url_.pathname_start_);
            }
            state_ = State::path;
            --pointer_;
          } else {
            copy_query_from_base();
          }
        } else {
          end_authority();
          state_ = State::path;
          --pointer_;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state_ = State::file_host;
        } else {
          if (base_ && base_->scheme() == "file") {
            set_host_from_base();
            end_authority();
            const std::string_view base_path = base_->pathname();
            if (!starts_with_windows_drive_letter(from_pointer()) && base_path.size() >= 3 &&
                is_normalized_windows_drive_letter(base_path.substr(1, 2)) &&
                (base_path.size() == 3 || base_path[3] == '/')) {
              out_.append(base_path.substr(0, 3));
            }
          } else {
            end_authority();
          }
          state_ = State::path;
          --pointer_;
        }
        break;

      case State::file_host:
        if (const Outcome outcome = file_host_state(); outcome.failed()) return outcome;
        break;

      case State::path_start:
        if (url_.special_) {
          state_ = State::path;
          if (c == '/' || c == '\\') c = at(++pointer_);
          path_state(c);  // the path state starts on the next code point
        } else if (c == '?') {
          start_query();
          state_ = State::query;
        } else if (c == '#') {
          start_fragment();
          state_ = State::fragment;
        } else if (c != eof) {
          state_ = State::path;
          if (c != '/') --pointer_;
        }
        break;

      case State::path:
        path_state(c);
        break;

      case State::opaque_path:
        // Take the whole run up to '?', '#' or the end at once.
        while (c != eof && c != '?' && c != '#') {
          const auto run_start = static_cast<std::size_t>(pointer_);
          std::size_t run_end = run_start;
          while (run_end < input_.size() && input_[run_end] != ' ' && input_[run_end] != '?' &&
                 input_[run_end] != '#') {
            ++run_end;
          }
          if (run_end > run_start) {
            append_percent_encoded(out_, input_.substr(run_start, run_end - run_start), EncodeSet::c0_control);
            pointer_ = static_cast<Offset>(run_end);
            c = at(pointer_);
            continue;
          }
          if (c == ' ') {
            const int next = at(pointer_ + 1);
            if (next == '?' || next == '#') {
              out_.append("%20");
            } else {
              out_.push_back(' ');
            }
          } else {
            append_percent_encoded(out_, static_cast<char>(c), EncodeSet::c0_control);
          }
          c = at(++pointer_);
        }
        if (c == '?') {
          start_query();
          state_ = State::query;
        } else if (c == '#') {
          start_fragment();
          state_ = State::fragment;
        }
        break;

      case State::query: {
        const auto set = url_.special_ ? EncodeSet::special_query : EncodeSet::query;
        const std::size_t end = std::min(input_.find('#', static_cast<std::size_t>(pointer_)), input_.size());
        append_percent_encoded(out_, input_.substr(static_cast<std::size_t>(pointer_), end - static_cast<std::size_t>(pointer_)), set);
        pointer_ = static_cast<Offset>(end);
        if (at(pointer_) != '#') break;
        start_fragment();
        state_ = State::fragment;
        c = at(++pointer_);  // the fragment state, next in this order, goes on with the next code point
        [[fallthrough]];
      }

      case State::fragment:
        if (c != eof) {
          const auto from = static_cast<std::size_t>(pointer_);
          append_percent_encoded(out_, input_.substr(from), EncodeSet::fragment);
          pointer_ = static_cast<Offset>(input_.size());
        }
        break;
    }
    if (pointer_ >= static_cast<Offset>(input_.size())) return {};
  }
}

// Authority state: the buffer runs to the first '/', '?', '#' (or '\' in special URLs). Up to its
// last '@' it is credentials; the first ':' there separates username and password, and each further
// '@' is kept percent-encoded. The host state then starts after that '@'.
Outcome Parser::authority_state() {
  begin_authority();
  const auto start = static_cast<std::size_t>(pointer_);
  const std::uint8_t stop = url_.special_ ? (ends_segment | backslash) : ends_segment;
  std::size_t end = find_class(input_, start, char_classes, stop | at_sign);  // most have no '@'
  const bool credentials_seen = end < input_.size() && input_[end] == '@';
  if (credentials_seen) end = find_class(input_, end, char_classes, stop);
  const std::string_view authority = input_.substr(start, end - start);
  const std::size_t last_at = credentials_seen ? authority.rfind('@') : std::string_view::npos;
  if (last_at != std::string_view::npos) {
    if (last_at + 1 == authority.size()) return ParseError::EmptyHost;
    const std::string_view credentials = authority.substr(0, last_at);
    const std::size_t colon = credentials.find(':');
    append_percent_encoded(out_, credentials.substr(0, colon), EncodeSet::userinfo);
    url_.username_end_ = out_.size();
    if (colon != std::string_view::npos && colon + 1 < credentials.size()) {
      out_.push_back(':');
      append_percent_encoded(out_, credentials.substr(colon + 1), EncodeSet::userinfo);
    }
    if (out_.size() > url_.username_start_) out_.push_back('@');
    url_.host_start_ = url_.host_end_ = out_.size();
  }
  pointer_ = static_cast<Offset>(last_at == std::string_view::npos ? start : start + last_at + 1) - 1;
  state_ = State::host;
  return {};
}

// Host state: the host runs to ':' outside brackets, or to the end of the authority.
Outcome Parser::host_state() {
  const auto start = static_cast<std::size_t>(pointer_);
  std::size_t end = start;
  bool inside_brackets = false;
  bool plain = true;
  const std::uint8_t special = url_.special_ ? (ends_segment | backslash | colon | bracket) : (ends_segment | colon | bracket);
  end = find_class(input_, end, char_classes, not_plain_domain);  // the common case
  for (; end < input_.size(); ++end) {
    const char c = input_[end];
    const std::uint8_t cls = char_class(c);
    if ((cls & special) && ((c == ':' && !inside_brackets) || (cls & (ends_segment | backslash)))) break;
    plain = plain && (cls & plain_domain);  // judged on the host's own code points, not on what ends it
    if (c == '[') inside_brackets = true;
    if (c == ']') inside_brackets = false;
  }
  const std::string_view buffer = input_.substr(start, end - start);
  const bool at_colon = end < input_.size() && input_[end] == ':';
  if (buffer.empty() && (at_colon || url_.special_)) return ParseError::EmptyHost;
  if (const Outcome outcome = parse_host(buffer, !url_.special_, out_, plain); outcome.failed()) return outcome;
  url_.host_end_ = out_.size();
  if (at_colon) {
    pointer_ = static_cast<Offset>(end);  // the ':' is consumed
    state_ = State::port;
  } else {
    end_authority();
    pointer_ = static_cast<Offset>(end) - 1;
    state_ = State::path_start;
  }
  return {};
}

Outcome Parser::port_state() {
  const auto start = static_cast<std::size_t>(pointer_);
  std::size_t end = start;
  std::uint32_t port = 0;
  while (end < input_.size() && is_ascii_digit(input_[end])) {
    if (port <= 0xFFFF) port = port * 10 + static_cast<std::uint32_t>(input_[end] - '0');
    ++end;
  }
  const int c = at(static_cast<Offset>(end));
  if (!(c == eof || c == '/' || c == '?' || c == '#' || is_special_backslash(c))) return ParseError::InvalidPort;
  if (end > start) {
    if (port > 0xFFFF) return ParseError::InvalidPort;
    if (static_cast<std::int32_t>(port) != default_port_) {
      url_.port_ = static_cast<std::int32_t>(port);
      out_.push_back(':');
      out_.append(std::to_string(port));
    }
  }
  end_authority();
  pointer_ = static_cast<Offset>(end) - 1;
  state_ = State::path_start;
  return {};
}

Outcome Parser::file_host_state() {
  const auto start = static_cast<std::size_t>(pointer_);
  std::size_t end = start;
  while (end < input_.size() && input_[end] != '/' && input_[end] != '\\' && input_[end] != '?' &&
         input_[end] != '#') {
    ++end;
  }
  const std::string_view buffer = input_.substr(start, end - start);
  pointer_ = static_cast<Offset>(end) - 1;
  if (is_windows_drive_letter(buffer)) {
    // The drive letter quirk: the buffer is no host but the path's first segment.
    end_authority();
    segment_start_ = out_.size();
    segment_open_ = true;
    out_.push_back('/');
    out_.append(buffer);
    state_ = State::path;
  } else if (buffer.empty()) {
    end_authority();
    state_ = State::path_start;
  } else {
    if (const Outcome outcome = parse_host(buffer, !url_.special_, out_); outcome.failed()) return outcome;
    if (std::string_view(out_).substr(url_.host_start_) == "localhost") out_.resize(url_.host_start_);
    url_.host_end_ = out_.size();
    end_authority();
    state_ = State::path_start;
  }
  return {};
}

// Path state. The open segment is written as '/' and its percent-encoded code points; at its end it
// is judged as the standard's buffer: dropped for ".", popped with its parent for "..". One call
// runs the state over every segment up to '?', '#' or the end of the input.
void Parser::path_state(int c) {
  const auto is_end = [this](int ch) { return ch == eof || ch == '/' || is_special_backslash(ch) || ch == '?' || ch == '#'; };
  for (;;) {
    if (!segment_open_) {
      segment_start_ = out_.size();
      segment_open_ = true;
      out_.push_back('/');
      // Whole segments that the loop below would copy unchanged are copied in one piece; the open
      // segment is then the last of them.
      const auto start = static_cast<std::size_t>(pointer_);
      if (const PlainSegments plain = plain_segments(); plain.end > start) {
        out_.append(input_.substr(start, plain.end - start));
        segment_start_ += plain.last - start;  // onto the '/' that the last one starts after
        pointer_ = static_cast<Offset>(plain.end);
        c = at(pointer_);
      }
    }
    if (!is_end(c)) {
      // One pass finds the segment's end and encodes on the way; unencoded runs are copied whole.
      const std::uint8_t stop = url_.special_ ? (ends_segment | backslash) : ends_segment;
      std::size_t run = static_cast<std::size_t>(pointer_), end = run;
      for (; end < input_.size(); ++end) {
        const char ch = input_[end];
        const std::uint8_t cls = char_class(ch);
        if (!(cls & (stop | path_encoded))) continue;
        if (cls & stop) break;
        out_.append(input_.data() + run, end - run);
        append_percent_encoded_byte(out_, ch);
        run = end + 1;
      }
      out_.append(input_.data() + run, end - run);
      pointer_ = static_cast<Offset>(end);
      c = at(pointer_);
    }
    segment_open_ = false;
    const bool slash = c == '/' || is_special_backslash(c);
    const std::string_view buffer = std::string_view(out_).substr(segment_start_ + 1);
    if (is_double_dot_segment(buffer)) {
      out_.resize(segment_start_);
      shorten_path();
      if (!slash) out_.push_back('/');
    } else if (is_single_dot_segment(buffer)) {
      out_.resize(slash ? segment_start_ : segment_start_ + 1);
    } else if (is_file_ && segment_start_ == url_.pathname_start_ && is_windows_drive_letter(buffer)) {
      out_[segment_start_ + 2] = ':';
    }
    if (c == '?') {
      start_query();
      state_ = State::query;
      return;
    }
    if (c == '#') {
      start_fragment();
      state_ = State::fragment;
      return;
    }
    if (!slash) return;  // the end of the input
    c = at(++pointer_);
  }
}

// The run of path segments from the pointer on that the path state would copy unchanged:
// segments with no byte to encode, no backslash and no '.' or '%' first (which every single- and
// double-dot segment has), ending at '/', '?', '#' or the end. File URLs go segment by segment for
// their drive letters.
Parser::PlainSegments Parser::plain_segments() const {
  const auto start = static_cast<std::size_t>(pointer_);
  if (is_file_) return {start, start};
  const std::size_t size = input_.size();
  PlainSegments whole{start, start};  // the run of whole plain segments so far
  for (std::size_t i = start;; ++i) {
    const std::size_t segment = i;
    if (i < size && (input_[i] == '.' || input_[i] == '%')) return whole;
    i = find_class(input_, i, char_classes, ends_segment | backslash | path_encoded);
    if (i == size || input_[i] == '?' || input_[i] == '#') return {i, segment};
    if (input_[i] != '/') return whole;  // something to encode, or a backslash
    whole = {i, segment};
  }
}

}  // namespace detail

ParseResult parse(std::string_view input_utf8, const Url* base) {
  const detail::InputTraits traits = detail::scan(input_utf8);
  std::string valid_storage;
  if (traits.non_ascii && !detail::is_valid_utf8(input_utf8)) {
    valid_storage = detail::to_valid_utf8(input_utf8);
    input_utf8 = valid_storage;
  }
  std::string preprocessed_storage;
  const std::string_view input = detail::preprocess(input_utf8, traits.tab_or_newline, preprocessed_storage);
  return detail::Parser(input, base).run();
}

}  // namespace url
