// The answers file, read once at the start and replaced atomically: GLib writes a temporary file
// beside it, flushes it to the disk and renames it over the old one, so a crash leaves either the
// old answers or the new ones, never a part.
#include "permission_store.hpp"

#include <glib.h>

#include <memory>

#include "platform/log.hpp"

namespace platform::gtk {
namespace {

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

PermissionStore::PermissionStore(const std::filesystem::path& folder) : path_(folder / file_name) {
  gchar* contents = nullptr;
  gsize length = 0;
  GError* raw_error = nullptr;
  if (g_file_get_contents(path_.c_str(), &contents, &length, &raw_error) == FALSE) {
    std::unique_ptr<GError, GErrorFree> error(raw_error);
    if (!g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
      log::warning("cannot read the answers to the page's permission requests in " + path_.string() + " (" +
                   error->message + "): the page's requests are asked again");
    }
    return;
  }
  const std::string text(contents, length);
  g_free(contents);
  Result<detail::SitePermissions> parsed = detail::SitePermissions::parse(text);
  if (!parsed) {
    log::warning("the answers to the page's permission requests in " + path_.string() + " are unreadable (" +
                 parsed.error().text() + "): none is used, the page's requests are asked again, and the next "
                 "answer replaces the file");
    return;
  }
  answers_ = std::move(parsed.value());
}

void PermissionStore::remember(const std::string& origin, const std::vector<detail::PermissionKind>& kinds,
                               const std::string& domain, detail::PermissionAnswer answer) {
  answers_.remember(origin, kinds, domain, answer);
  const std::string text = answers_.text();
  GError* raw_error = nullptr;
  const auto flags = static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
  if (g_file_set_contents_full(path_.c_str(), text.data(), static_cast<gssize>(text.size()), flags, 0600,
                               &raw_error) == FALSE) {
    std::unique_ptr<GError, GErrorFree> error(raw_error);
    log::warning("cannot keep the answer to the page's permission request in " + path_.string() + " (" +
                 error->message + "): it holds until the program ends");
  }
}

}  // namespace platform::gtk
