/*
 * Serves requests on the asset scheme. The handler checks the host, decodes the path and hands a
 * heap Lookup to a GTask. The task's thread calls the asset table, then the completion callback,
 * on the thread that started the task, builds the WebKit response from the Lookup. The task's data
 * owns the Lookup and frees it with the task. A reference taken before the task starts keeps the
 * request alive and is released after the answer.
 */
#include "asset_scheme.h"

#include <string>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "gobject_ptr.h"

namespace tavo::desktop {
namespace {

struct Lookup {
  const AppContext* context;
  std::string path;
  bool host_matches = false;
  // It starts as NotFound, so a request whose host does not match is answered 404 without
  // consulting the table.
  std::expected<ServedAsset, AssetFailure> result = std::unexpected(AssetFailure::NotFound);
};

GInputStream* stream_of(std::string body) {
  // The GBytes points into the heap string, and its free function deletes the string once the
  // bytes are released.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The stream holds its own reference to the bytes, so this one can be dropped.
  g_bytes_unref(bytes);
  return stream;
}

void answer(WebKitURISchemeRequest* request, Lookup& lookup) {
  std::string body;
  std::string type = "text/plain";
  int status = 200;
  const char* reason = "OK";
  bool page = false;
  if (lookup.result) {
    body = std::move(lookup.result->body);
    type = std::string(lookup.result->content_type);
    page = lookup.result->is_page;
  } else if (lookup.result.error() == AssetFailure::NotFound) {
    status = 404;
    reason = "Not Found";
  } else {
    status = 500;
    reason = "Internal Server Error";
  }
  auto size = static_cast<gint64>(body.size());
  auto stream = adopt(stream_of(std::move(body)));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  // The type must also be a header: fetch() only sees headers, and streaming WebAssembly
  // compilation refuses a response without application/wasm there.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  // Only results the asset table marks as pages get the policy header.
  if (page) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                lookup.context->page_policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Decompression runs off the main thread: the largest assets take tens of milliseconds.
void look_up(GTask* task, gpointer, gpointer task_data, GCancellable*) {
  auto* lookup = static_cast<Lookup*>(task_data);
  if (lookup->host_matches) lookup->result = lookup->context->assets.serve(lookup->path);
  // The boolean carries nothing. The outcome travels in the Lookup, which the task keeps until
  // looked_up has run.
  g_task_return_boolean(task, TRUE);
}

void looked_up(GObject*, GAsyncResult* result, gpointer user_data) {
  // Adopts the reference taken in serve, so it is released once the response is sent.
  auto request = adopt(static_cast<WebKitURISchemeRequest*>(user_data));
  auto* lookup = static_cast<Lookup*>(g_task_get_task_data(G_TASK(result)));
  answer(request.get(), *lookup);
}

bool host_matches(const char* uri, std::string_view host) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* uri_host = g_uri_get_host(parsed);
  // A URI without a host, or one that fails to parse, never matches.
  bool matches = uri_host && host == uri_host;
  g_uri_unref(parsed);
  return matches;
}

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* context = static_cast<const AppContext*>(user_data);
  auto* lookup = new Lookup{context, {}};
  lookup->host_matches =
      host_matches(webkit_uri_scheme_request_get_uri(request), context->config->asset_host);
  const char* path = webkit_uri_scheme_request_get_path(request);
  GCharPtr decoded(path ? g_uri_unescape_string(path, nullptr) : nullptr);
  // A missing path, or one that cannot be unescaped, becomes empty.
  lookup->path = decoded ? decoded.get() : "";
  GTask* task = g_task_new(nullptr, nullptr, looked_up, g_object_ref(request));
  g_task_set_task_data(task, lookup, [](gpointer data) { delete static_cast<Lookup*>(data); });
  g_task_run_in_thread(task, look_up);
  // The running task keeps its own reference, so dropping this one does not end it.
  g_object_unref(task);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* web_context, const AppContext& context) {
  const std::string scheme(context.config->asset_scheme);
  // Secure: the page is a secure context (workers, crypto). CORS-enabled: module scripts and
  // fetch work on it. Not local: module scripts from a local scheme are refused.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // No destroy function is given, so WebKit never frees the context. The const_cast only fits the
  // gpointer parameter.
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), serve,
                                         const_cast<AppContext*>(&context), nullptr);
}

}  // namespace tavo::desktop
