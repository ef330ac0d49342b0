// Placeholder until the bridge lands: pages get no bridge.
#include "shell/gtk/bridge_host.hpp"

namespace velmo::gtk {

void prepare_web_context(WebKitWebContext*) {}

void attach_bridge(WebKitWebView*, GtkWindow*, std::string, const GrantRegistry&, ShellEvents&) {}

}  // namespace velmo::gtk
