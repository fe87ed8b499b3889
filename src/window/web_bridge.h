// The web view transport of the command bridge: the token-carrying script in the top frame,
// the script-message handler that answers each call once, and events sent to the page.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "bridge_protocol.h"
#include "commands/dispatcher.h"

namespace tavo::desktop {

class WebBridge {
 public:
  // Routes an accepted call; the router must answer through the responder (or let it go,
  // which answers with the fallback rejection).
  using Router = std::function<void(BridgeCall call, Responder& responder)>;

  // `origin` ("tavo://localhost") is the only origin whose top-level documents receive the
  // bridge; `showing_origin` tells whether the top frame shows such a document right now.
  WebBridge(WebKitUserContentManager* manager, std::string origin,
            std::function<bool()> showing_origin, Router router);
  ~WebBridge();
  WebBridge(const WebBridge&) = delete;
  WebBridge& operator=(const WebBridge&) = delete;

  // Delivers an event to the listeners of the top frame. Main thread only.
  static void emit(WebKitWebView* view, std::string_view event, const Json& payload);

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);

  WebKitUserContentManager* manager_;
  std::function<bool()> showing_origin_;
  Router router_;
  std::string token_;
  gulong handler_id_ = 0;
};

}  // namespace tavo::desktop
