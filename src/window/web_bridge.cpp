#include "web_bridge.h"

#include "gobject_ptr.h"

namespace tavo::desktop {
namespace {

// One pending reply: the reply handle and the JavaScript context of the frame that called,
// in which the answer value must be created.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* js;
  std::string envelope;

  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  }
};

gboolean send_reply(gpointer data) {
  auto* pending = static_cast<PendingReply*>(data);
  auto value = adopt(jsc_value_new_string(pending->js, pending->envelope.c_str()));
  webkit_script_message_reply_return_value(pending->reply, value.get());
  return G_SOURCE_REMOVE;
}

// Answers may come from any thread; the reply is always sent from the main loop.
Responder responder_for(WebKitScriptMessageReply* reply, JSCValue* value) {
  webkit_script_message_reply_ref(reply);
  JSCContext* js = static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(value)));
  return Responder([reply, js](Answer answer) {
    auto* pending = new PendingReply{reply, js, answer_envelope(answer.ok, answer.value)};
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, send_reply, pending,
                               [](gpointer data) { delete static_cast<PendingReply*>(data); });
  });
}

}  // namespace

WebBridge::WebBridge(WebKitUserContentManager* manager, std::string origin,
                     std::function<bool()> showing_origin, Router router)
    : manager_(manager),
      showing_origin_(std::move(showing_origin)),
      router_(std::move(router)),
      token_(new_bridge_token()) {
  // The handler is visible in every frame, sandboxed ones included, and cannot tell them
  // apart; only the top frame receives the token, so only its calls are accepted. A top
  // frame that has navigated to another origin gets no token either.
  std::string script = bridge_script(token_);
  const std::string pattern = origin + "/*";
  const char* allowed[] = {pattern.c_str(), nullptr};
  auto user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(manager_, user_script);
  webkit_user_script_unref(user_script);
  const std::string channel(kBridgeChannel);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, channel.c_str(),
                                                                         nullptr);
  const std::string signal = "script-message-with-reply-received::" + channel;
  handler_id_ = g_signal_connect(manager_, signal.c_str(), G_CALLBACK(on_message), this);
}

WebBridge::~WebBridge() {
  if (handler_id_ != 0) g_signal_handler_disconnect(manager_, handler_id_);
}

gboolean WebBridge::on_message(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self) {
  auto* bridge = static_cast<WebBridge*>(self);
  std::string text;
  if (jsc_value_is_string(value)) {
    GCharPtr raw(jsc_value_to_string(value));
    if (raw) text = raw.get();
  }
  auto call = parse_bridge_call(text, bridge->token_);
  if (call && !bridge->showing_origin_()) call = std::unexpected(std::string(kRefusedCallText));
  if (!call) {
    webkit_script_message_reply_return_error_message(reply, call.error().c_str());
    return TRUE;
  }
  Responder responder = responder_for(reply, value);
  bridge->router_(std::move(*call), responder);
  return TRUE;
}

void WebBridge::emit(WebKitWebView* view, std::string_view event, const Json& payload) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  const std::string name(event);
  const std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  g_variant_dict_insert(&arguments, "event", "s", name.c_str());
  g_variant_dict_insert(&arguments, "payload", "s", text.c_str());
  const std::string_view body = kDeliverEventBody;
  // Fire and forget: a page that is reloading simply misses the event, as the handshake
  // allows (the request is asked again on the next close).
  webkit_web_view_call_async_javascript_function(
      view, body.data(), static_cast<gssize>(body.size()), g_variant_dict_end(&arguments), nullptr,
      nullptr, nullptr, nullptr, nullptr);
}

}  // namespace tavo::desktop
