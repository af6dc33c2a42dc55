#include "host_lookup.hpp"

#include <gio/gio.h>
#include <netdb.h>
#include <sys/socket.h>

#include <mutex>
#include <thread>

#include "platform/network.hpp"

namespace platform {
namespace {

std::mutex& address_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& named_address() {
  static std::string address;
  return address;
}

}  // namespace

void look_up_host_early(std::string_view address) {
  std::lock_guard lock(address_mutex());
  named_address() = std::string(address);
}

namespace gtk {

std::string take_early_lookup_address() {
  std::lock_guard lock(address_mutex());
  std::string address;
  std::swap(address, named_address());
  return address;
}

bool start_host_lookup(const std::string& address) {
  GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  std::string name = host != nullptr ? host : "";
  const bool web = scheme != nullptr && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
  g_uri_unref(uri);
  if (!web || name.empty() || g_hostname_is_ip_address(name.c_str())) return false;
  // In a thread of its own from here: the proxy resolver the engine's connections use by default
  // (libsoup's) may take its time (a proxy auto-configuration script is fetched over the network), and
  // only a request that goes direct resolves the name on this machine. Then the lookup as the engine
  // asks (GIO's resolver: any family the machine has an address of, for a stream); a resolver that
  // takes long keeps only this thread, which ends with the process if it must.
  std::thread([address, name = std::move(name)] {
    gchar** proxies = g_proxy_resolver_lookup(g_proxy_resolver_get_default(), address.c_str(), nullptr, nullptr);
    const bool direct = proxies != nullptr && proxies[0] != nullptr && proxies[1] == nullptr &&
                        g_strcmp0(proxies[0], "direct://") == 0;
    g_strfreev(proxies);
    if (!direct) return;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0) freeaddrinfo(found);
  }).detach();
  return true;
}

}  // namespace gtk
}  // namespace platform
