// The test's commands for the network: navigations that fail as without a network (or with a server
// that answers badly), and a change of the machine's network as Windows reports it.
#include <string>

#include "navigations.hpp"
#include "network_watch.hpp"
#include "page_commands.hpp"

namespace fake_webview2 {

using namespace webview2;

// fail_navigations [status]: every main-frame navigation from now on, the one still pending included,
// fails with that COREWEBVIEW2_WEB_ERROR_STATUS (decimal); without a status they succeed again.
void PageCommands::fail_navigations(const Command& command) {
  JsonObject line = answer_line("fail_navigations", command);
  if (command.arguments.empty() || command.arguments[0].empty()) {
    set_navigation_failure(std::nullopt);
    line.add("failing", false);
  } else {
    const int status = std::stoi(command.arguments[0]);
    set_navigation_failure(static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status));
    line.add("failing", true).add("web_error_status", status);
  }
  finish(line);
}

// network_change: an interface of the machine changed (a network came or went).
void PageCommands::network_change(const Command& command) {
  const int callbacks = report_network_change();
  JsonObject line = answer_line("network_change", command);
  line.add("callbacks", callbacks);
  finish(line);
}

}  // namespace fake_webview2
