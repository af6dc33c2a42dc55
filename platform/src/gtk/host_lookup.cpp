#include "host_lookup.hpp"

#include <gio/gio.h>
#include <netdb.h>
#include <sys/socket.h>

#include <mutex>
#include <string_view>
#include <thread>

#include "platform/network.hpp"
#include "url/url.hpp"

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
  const url::ParseResult parsed = url::parse(address);
  if (!parsed) return false;
  // A special URL's scheme and host come out of the parser lowercased, an IPv4 address in its
  // dotted form and an IPv6 address in brackets.
  const std::string_view scheme = parsed.value().scheme();
  std::string name(parsed.value().hostname());
  if ((scheme != "http" && scheme != "https") || name.empty() || name.front() == '[' ||
      g_hostname_is_ip_address(name.c_str())) {
    return false;
  }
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
