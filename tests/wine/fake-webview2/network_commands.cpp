// The test's commands for the network: navigations that fail as without a network (or with a server
// that answers badly), and a change of the machine's network as Windows reports it.
#include <string>

#include "navigations.hpp"
#include "network_watch.hpp"
#include "page_commands.hpp"

namespace fake_webview2 {

using namespace webview2;

// fail_navigations [status [http status]]: every main-frame navigation that commits from now on, the
// one still pending included, fails with that COREWEBVIEW2_WEB_ERROR_STATUS (decimal), as an HTTP answer
// of that status when one is given (a page the server sent); without a status they succeed again.
void PageCommands::fail_navigations(const Command& command) {
  JsonObject line = answer_line("fail_navigations", command);
  if (command.arguments.empty() || command.arguments[0].empty()) {
    set_navigation_outcome({});
    line.add("failing", false);
  } else {
    const int status = std::stoi(command.arguments[0]);
    const int http_status = argument(command, 1).empty() ? 0 : std::stoi(argument(command, 1));
    set_navigation_outcome({static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status), http_status});
    line.add("failing", true).add("web_error_status", status).add("http_status", http_status);
  }
  finish(line);
}

// asks_before_leaving 1|0: the page's documents ask before they are left (a beforeunload handler that
// asks to stay), or no longer do.
void PageCommands::asks_before_leaving(const Command& command) {
  set_pages_ask_before_leaving(argument(command, 0) == "1");
  JsonObject line = answer_line("asks_before_leaving", command);
  line.add("asks", pages_ask_before_leaving());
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
