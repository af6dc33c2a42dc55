// The answers file: a comment for the player who opens it, then one answer a line,
// "<allow|block> <kind> <origin>" (storage access adds the frame's domain).
#include "site_permissions.hpp"

#include <array>
#include <utility>

#include "url/url.hpp"

namespace platform::detail {
namespace {

// `name` is the word in the answers file; `wording` completes the sentence "<site> wants to ...".
struct KindText {
  PermissionKind kind;
  std::string_view name;
  std::string_view wording;
};

// A new kind needs a row here: without one kind_name() gives an empty name, and text() would write
// a line that parse() refuses. Renaming a kind makes files that hold the old name unreadable.
constexpr std::array<KindText, 8> kinds{{
    {PermissionKind::notifications, "notifications", "show notifications"},
    {PermissionKind::geolocation, "geolocation", "know your location"},
    {PermissionKind::microphone, "microphone", "use your microphone"},
    {PermissionKind::camera, "camera", "use your camera"},
    {PermissionKind::screen, "screen", "see your screen"},
    {PermissionKind::clipboard_read, "clipboard-read", "see the text and images you copied"},
    {PermissionKind::protected_media, "protected-media", "play protected media"},
    {PermissionKind::storage_access, "storage-access", "use its cookies and saved data"},
}};

// Each line starts with '#', which is how parse() skips it, and each ends in a line break so that
// the first answer starts on its own line.
constexpr std::string_view file_comment =
    "# The answers you gave to the game's requests for notifications, location, microphone, camera and the like.\n"
    "# Delete this file to be asked again.\n";

std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const std::size_t end = line.find(' ');
    fields.push_back(line.substr(0, end));
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  }
  return fields;
}

// A domain as the engine names the frames of storage-access requests: an ASCII host, no more.
bool is_domain(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    // Capital letters are refused, so a domain has one spelling and answer() can compare it byte
    // for byte.
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace

std::string_view kind_name(PermissionKind kind) {
  for (const KindText& entry : kinds) {
    if (entry.kind == kind) return entry.name;
  }
  return {};
}

std::optional<PermissionKind> kind_named(std::string_view name) {
  for (const KindText& entry : kinds) {
    if (entry.name == name) return entry.kind;
  }
  return std::nullopt;
}

std::string question(std::string_view site, const std::vector<PermissionKind>& asked, std::string_view detail) {
  const auto wording = [](PermissionKind kind) {
    for (const KindText& entry : kinds) {
      if (entry.kind == kind) return std::string(entry.wording);
    }
    return std::string();
  };
  // The order counts: camera before microphone does not match, and like any other list that is not
  // of exactly one kind it gets the empty string below.
  if (asked.size() == 2 && asked[0] == PermissionKind::microphone && asked[1] == PermissionKind::camera) {
    return std::string(site) + " wants to use your microphone and camera.";
  }
  if (asked.size() != 1) return {};
  const PermissionKind kind = asked.front();
  if (kind == PermissionKind::storage_access) {
    // The frame asks, for its own data; the game's page is where it asks.
    return std::string(detail) + " wants to " + wording(kind) + " while you play on " + std::string(site) + ".";
  }
  std::string sentence = std::string(site) + " wants to " + wording(kind);
  if (kind == PermissionKind::protected_media && !detail.empty()) sentence += " (" + std::string(detail) + ")";
  return sentence + ".";
}

std::optional<Site> site_of(std::string_view address) {
  const url::ParseResult parsed = url::parse(address);
  if (!parsed) return std::nullopt;
  const url::Url& page = parsed.value();
  std::string origin = page.origin();
  // An opaque origin, such as that of a data: address, serialises as "null" and cannot tell one
  // site from another, so it is no key for answers.
  if (origin == "null") return std::nullopt;
  // The origin of a blob: address is that of its inner address, whose host is the one to show.
  const url::ParseResult inner = url::parse(origin);
  if (!inner) return std::nullopt;
  const url::Url& site = inner.value();
  // The protocol brings its own colon, so only the slashes are added: "https:" and "//", then the
  // host, then ":8080" if the address has a port left after parsing.
  std::string shown(site.protocol());
  shown.append("//").append(url::domain_to_display(site.hostname()));
  if (!site.port().empty()) shown.append(":").append(site.port());
  return Site{std::move(origin), std::move(shown)};
}

// Reads line by line and stops at the first bad one with its number; the answers gathered up to
// there are dropped with it. An empty text gives no answers and is no error.
Result<SitePermissions> SitePermissions::parse(std::string_view text) {
  SitePermissions permissions;
  std::size_t number = 0;
  while (!text.empty()) {
    // Blank lines and comments are counted too, so the number in an error is the one a text editor
    // shows.
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // A file saved with Windows line ends keeps a '\r' here, which would otherwise become part of
    // the last field.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> fields = fields_of(line);
    if (fields.empty() || fields.front().starts_with('#')) continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (fields.size() < 3 || fields.size() > 4) return Error(where + "not an answer");
    Entry entry{};
    if (fields[0] == "allow") {
      entry.answer = PermissionAnswer::allow;
    } else if (fields[0] == "block") {
      entry.answer = PermissionAnswer::block;
    } else {
      return Error(where + "the answer is neither allow nor block");
    }
    const std::optional<PermissionKind> kind = kind_named(fields[1]);
    if (!kind) return Error(where + "no request is called `" + std::string(fields[1]) + "`");
    entry.kind = *kind;
    const std::optional<Site> site = site_of(fields[2]);
    if (!site || site->origin != fields[2]) return Error(where + "`" + std::string(fields[2]) + "` is not an origin");
    entry.origin = site->origin;
    const bool names_domain = entry.kind == PermissionKind::storage_access;
    // Checks both directions: storage access must have four fields, every other kind exactly
    // three.
    if (names_domain != (fields.size() == 4)) return Error(where + "only storage access names a second site");
    if (names_domain) {
      if (!is_domain(fields[3])) return Error(where + "`" + std::string(fields[3]) + "` is not a domain");
      entry.domain = std::string(fields[3]);
    }
    // Two lines for the same origin, kind and domain leave one entry: the later answer wins, in
    // the place of the earlier line.
    permissions.remember(entry.origin, entry.kind, entry.domain, entry.answer);
  }
  return permissions;
}

// Writes the form parse() reads. The domain is left out when empty, which gives the three fields
// that kinds other than storage access must have.
std::string SitePermissions::text() const {
  std::string text(file_comment);
  for (const Entry& entry : entries_) {
    text += entry.answer == PermissionAnswer::allow ? "allow " : "block ";
    text += std::string(kind_name(entry.kind)) + " " + entry.origin;
    if (!entry.domain.empty()) text += " " + entry.domain;
    text += "\n";
  }
  return text;
}

std::optional<PermissionAnswer> SitePermissions::answer(std::string_view origin, PermissionKind kind,
                                                        std::string_view domain) const {
  for (const Entry& entry : entries_) {
    // The domain is part of the key, so for storage access a lookup without it does not find an
    // answer kept for a frame.
    if (entry.origin == origin && entry.kind == kind && entry.domain == domain) return entry.answer;
  }
  return std::nullopt;
}

// Replaces the answer in place when the key is known, so there is at most one entry per key and
// answer() may stop at its first match.
void SitePermissions::remember(const std::string& origin, PermissionKind kind, const std::string& domain,
                               PermissionAnswer answer) {
  for (Entry& entry : entries_) {
    if (entry.origin == origin && entry.kind == kind && entry.domain == domain) {
      entry.answer = answer;
      return;
    }
  }
  entries_.push_back(Entry{origin, kind, domain, answer});
}

std::optional<PermissionAnswer> SitePermissions::answer(std::string_view origin,
                                                        const std::vector<PermissionKind>& kinds,
                                                        std::string_view domain) const {
  // Without this an empty list would pass the loop with `all_allowed` still true and be answered
  // with allow.
  if (kinds.empty()) return std::nullopt;
  bool all_allowed = true;
  for (PermissionKind kind : kinds) {
    const std::optional<PermissionAnswer> kept = answer(origin, kind, domain);
    // A block decides at once, even after a kind without an answer. With the microphone allowed
    // and the camera unknown the result is nothing; with the microphone unknown and the camera
    // blocked it is block.
    if (kept == PermissionAnswer::block) return PermissionAnswer::block;
    all_allowed = all_allowed && kept == PermissionAnswer::allow;
  }
  if (all_allowed) return PermissionAnswer::allow;
  return std::nullopt;
}

void SitePermissions::remember(const std::string& origin, const std::vector<PermissionKind>& kinds,
                               const std::string& domain, PermissionAnswer answer) {
  // Passing a single kind picks the other overload, which stores or replaces one entry.
  for (PermissionKind kind : kinds) remember(origin, kind, domain, answer);
}

}  // namespace platform::detail
