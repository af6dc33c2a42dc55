// The game's host looked up ahead of the web engine.
#pragma once

#include <string_view>

namespace platform {

// Names the address that the first window will load; call it before the app is built. Where the web
// engine's network helper starts tens of milliseconds after the program and only then looks the host
// up, the backend asks the system's resolver for the host as soon as that helper is on its way, so
// that a resolver that caches (a desktop's stub resolver, a home router) has the answer, or has it
// coming, when the engine asks. Nothing is looked up for an address literal, for a scheme other than
// http and https, or where a proxy would take the request: the proxy resolves the name then, and a
// lookup of ours would tell the local resolver a name that the user sends through the proxy.
void look_up_host_early(std::string_view address);

}  // namespace platform
