// The answers a player gave to sites' permission requests, one per site and kind, and the text file
// that keeps them between runs: the player deletes the file to be asked again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace platform::detail {

enum class PermissionKind {
  notifications,
  geolocation,
  microphone,
  camera,
  screen,           // capture of the screen or a window
  clipboard_read,
  protected_media,  // a key system for encrypted media
  storage_access,   // a third-party frame's own cookies and storage; the answer names the frame's domain
};

enum class PermissionAnswer { allow, block };

// The name of `kind` in the answers file, e.g. "clipboard-read".
std::string_view kind_name(PermissionKind kind);
std::optional<PermissionKind> kind_named(std::string_view name);

// The question for a request of `kinds` (one, or microphone and camera together) by the page of
// `site` (as shown), in plain words: "https://bücher.example wants to show notifications." `detail` is
// the key system of protected media, or the frame's domain (as shown) of storage access.
std::string question(std::string_view site, const std::vector<PermissionKind>& kinds, std::string_view detail = {});

// The site behind a page address: its serialised origin (the key of the answers) and the same origin
// with the host in the form people read it (the prompt's): in Unicode where it cannot pass for
// another site's, else in ASCII (url::domain_to_display). Pages without a tuple origin (data:,
// about:blank, file:) have none: nothing can be asked or remembered for them.
struct Site {
  std::string origin;  // "https://xn--bcher-kva.example"
  std::string shown;   // "https://bücher.example", but "https://xn--pple-43d.com" (a Cyrillic "а")
};
std::optional<Site> site_of(std::string_view address);

class SitePermissions {
 public:
  struct Entry {
    std::string origin;
    PermissionKind kind;
    std::string domain;  // storage access: the frame's domain; empty for the other kinds
    PermissionAnswer answer;
  };

  // Reads the file's text; a line that is not an answer makes the whole text unusable, since a
  // file that was cut or edited wrongly cannot be trusted to say what the player allowed.
  static Result<SitePermissions> parse(std::string_view text);
  std::string text() const;

  std::optional<PermissionAnswer> answer(std::string_view origin, PermissionKind kind,
                                         std::string_view domain = {}) const;
  void remember(const std::string& origin, PermissionKind kind, const std::string& domain, PermissionAnswer answer);

  // One request may ask for several kinds at once (microphone and camera): the player's answer to it
  // is kept for each of them, and the request is decided without asking once every kind is allowed, or
  // as soon as one is blocked. Nothing when the player is to be asked.
  std::optional<PermissionAnswer> answer(std::string_view origin, const std::vector<PermissionKind>& kinds,
                                         std::string_view domain = {}) const;
  void remember(const std::string& origin, const std::vector<PermissionKind>& kinds, const std::string& domain,
                PermissionAnswer answer);
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace platform::detail
