#include "downloads.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "text/download_name.hpp"

namespace platform::gtk {
namespace {

constexpr const char* events_key = "platform-download-events";
constexpr const char* reserved_key = "platform-download-reserved";

// Attempts at a free numbered name before giving up; far beyond what a folder holds in practice.
constexpr unsigned max_numbered_names = 10000;

bool exists(const std::string& path) {
  GStatBuf status;
  return g_lstat(path.c_str(), &status) == 0;
}

std::string path_in(const std::string& folder, const std::string& name, unsigned n) {
  return (std::filesystem::path(folder) / detail::numbered_download_name(name, n)).string();
}

// Creates the file at the first free numbered name from `first` on, so that no other download and
// no other program can take it between the choice and the transfer. Gives the path, or "" on failure.
std::string reserve_free_name(const std::string& folder, const std::string& name, unsigned first) {
  for (unsigned n = first; n < max_numbered_names; ++n) {
    const std::string path = path_in(folder, name, n);
    const int fd = g_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

void set_destination(WebKitDownload* download, const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    webkit_download_cancel(download);
    return;
  }
  webkit_download_set_destination(download, uri);
  g_free(uri);
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) {
  const std::string folder = download_folder();
  g_mkdir_with_parents(folder.c_str(), 0755);
  const std::string name = detail::safe_download_name(suggested != nullptr ? suggested : "");

  const unsigned n = detail::first_free_download_number(
      name, max_numbered_names, [&folder](const std::string& numbered) { return exists(path_in(folder, numbered, 0)); });
  const std::string proposed = path_in(folder, name, n);
  std::string path = proposed;

  WebKitWebView* view = webkit_download_get_web_view(download);
  auto* events = view != nullptr ? static_cast<detail::WindowEvents*>(g_object_get_data(G_OBJECT(view), events_key))
                                 : nullptr;
  if (events != nullptr) {
    const gchar* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (!events->download_requested(uri != nullptr ? uri : "", path)) {
      webkit_download_cancel(download);
      return TRUE;
    }
  }

  if (path != proposed) {
    // The handler's own choice: the engine refuses to write over a file that exists there.
    webkit_download_set_allow_overwrite(download, FALSE);
    set_destination(download, path);
    return TRUE;
  }
  const std::string reserved = reserve_free_name(folder, name, n);
  if (reserved.empty()) {
    webkit_download_set_allow_overwrite(download, FALSE);
    set_destination(download, proposed);
    return TRUE;
  }
  // The file is ours (created empty just now): the transfer may fill it.
  g_object_set_data_full(G_OBJECT(download), reserved_key, g_strdup(reserved.c_str()), g_free);
  webkit_download_set_allow_overwrite(download, TRUE);
  set_destination(download, reserved);
  return TRUE;
}

// A failed or cancelled transfer leaves no file behind that it had reserved.
void on_failed(WebKitDownload* download, GError*, gpointer) {
  const auto* reserved = static_cast<const char*>(g_object_get_data(G_OBJECT(download), reserved_key));
  if (reserved != nullptr) g_unlink(reserved);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(&on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(&on_failed), nullptr);
}

}  // namespace

void connect_downloads(WebKitWebContext* web_context) {
  g_signal_connect(web_context, "download-started", G_CALLBACK(&on_download_started), nullptr);
}

void attach_download_handler(WebKitWebView* view, detail::WindowEvents& events) {
  g_object_set_data(G_OBJECT(view), events_key, &events);
}

std::string download_folder() {
  const char* configured = g_getenv("XDG_DOWNLOAD_DIR");
  if (configured != nullptr && g_path_is_absolute(configured)) return configured;
  // GLib reads $XDG_CONFIG_HOME/user-dirs.dirs, the file xdg-user-dirs keeps for the desktop.
  if (const char* user_dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return user_dir;
  return (std::filesystem::path(g_get_home_dir()) / "Downloads").string();
}

}  // namespace platform::gtk
