// The asset scheme: niral://localhost/… answered from the asset store and
// nothing else. Registered secure and CORS-enabled so the page is a secure
// context that loads its module script.
#include <gio/gio.h>

#include "platform/app_internal.h"
#include "platform/asset_lookup.h"
#include "platform/page_address.h"

namespace niral::platform {
namespace {

void fail_request(WebKitURISchemeRequest* request, const std::string& message) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& store = *static_cast<const AssetStore*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  GError* raw_error = nullptr;
  GUri* parsed = g_uri_parse(uri, static_cast<GUriFlags>(G_URI_FLAGS_ENCODED), &raw_error);
  const GErrorPtr error(raw_error);
  if (parsed == nullptr) {
    fail_request(request, "invalid address");
    return;
  }
  const std::string host = g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  const std::string path = g_uri_get_path(parsed);
  g_uri_unref(parsed);
  // The application has one address: under another spelling of its host it
  // would run as another origin, apart from its own storage.
  if (!is_local_page(uri)) {
    fail_request(request, "unknown host " + host);
    return;
  }
  const auto asset = find_asset_for_request(store, path);
  if (!asset) {
    fail_request(request, "no asset for " + path);
    return;
  }
  // The store outlives the web context that serves from it: its bytes go out
  // as they are, with no copy per request.
  const auto size = static_cast<gint64>(asset->bytes.size());
  GBytes* body = g_bytes_new_static(asset->bytes.data(), asset->bytes.size());
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  g_bytes_unref(body);
  const GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), asset->content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetStore& store) {
  const std::string scheme(kAssetScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_asset_request,
                                         const_cast<AssetStore*>(&store), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace niral::platform
