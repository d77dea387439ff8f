#include "serve/serve_server.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <vector>

#include "assets/asset_catalog.h"

namespace vorlent::serve {
namespace {

constexpr guint kKeepAliveSeconds = 15;

void respondText(SoupServerMessage* msg, guint status, const std::string& text) {
  soup_server_message_set_status(msg, status, nullptr);
  soup_server_message_set_response(msg, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(),
                                   text.size());
}

void respondJson(SoupServerMessage* msg, const nlohmann::ordered_json& body) {
  const std::string text = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
  soup_message_headers_append(soup_server_message_get_response_headers(msg), "Cache-Control",
                              "no-store");
  soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, text.data(),
                                   text.size());
}

std::string_view headerOrEmpty(SoupMessageHeaders* headers, const char* name) {
  const char* value = soup_message_headers_get_one(headers, name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

struct ServeServer::Impl {
  const bridge::CommandTable& commands;
  config::HostConfig config;
  SoupServer* server = nullptr;
  AccessPolicy policy;
  std::vector<SoupServerMessage*> eventClients;
  guint keepAliveSource = 0;

  Impl(const bridge::CommandTable& table, config::HostConfig cfg)
      : commands(table), config(std::move(cfg)) {}

  ~Impl() {
    if (keepAliveSource != 0) g_source_remove(keepAliveSource);
    for (SoupServerMessage* client : eventClients) {
      g_signal_handlers_disconnect_by_data(client, this);
      g_object_unref(client);
    }
    if (server != nullptr) {
      soup_server_disconnect(server);
      g_object_unref(server);
    }
  }

  static void onRequest(SoupServer* /*server*/, SoupServerMessage* msg, const char* path,
                        GHashTable* query, gpointer self) {
    static_cast<Impl*>(self)->handle(msg, path, query);
  }

  void handle(SoupServerMessage* msg, std::string_view path, GHashTable* query) {
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
    const char* queryToken =
        query == nullptr ? nullptr : static_cast<const char*>(g_hash_table_lookup(query, "token"));
    const RequestFacts facts{headerOrEmpty(headers, "Host"), headerOrEmpty(headers, "Origin"),
                             queryToken == nullptr ? std::string_view() : queryToken,
                             headerOrEmpty(headers, "X-Vorlent-Token"),
                             headerOrEmpty(headers, "Cookie")};
    if (checkAccess(policy, facts) != Access::Allowed) {
      // Refused peers get no second request on this connection.
      soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Connection",
                                   "close");
      respondText(msg, SOUP_STATUS_FORBIDDEN, "Forbidden");
      return;
    }
    const std::string_view method = soup_server_message_get_method(msg);
    if (path == "/api/invoke") {
      if (method != "POST") return respondText(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, "Use POST");
      return invoke(msg);
    }
    if (path == "/api/events") return openEventStream(msg);
    if (method != "GET" && method != "HEAD") {
      return respondText(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, "Method not allowed");
    }
    serveAsset(msg, path, queryToken != nullptr);
  }

  void invoke(SoupServerMessage* msg) {
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    GBytes* bytes = soup_message_body_flatten(body);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    auto request = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    g_bytes_unref(bytes);
    if (request.is_discarded() || !request.is_object() || !request.contains("name") ||
        !request["name"].is_string()) {
      return respondText(msg, SOUP_STATUS_BAD_REQUEST,
                         "Expected a JSON object {\"name\": ..., \"args\": {...}}");
    }
    const std::string name = request["name"].get<std::string>();
    const nlohmann::ordered_json args =
        request.contains("args") ? request["args"] : nlohmann::ordered_json::object();

    // The reply may come from a worker thread; it is always delivered on the server's loop.
    soup_server_message_pause(msg);
    g_object_ref(msg);
    commands.dispatch(name, args, [msg](Result<nlohmann::ordered_json> result) {
      auto* outcome = new Result<nlohmann::ordered_json>(std::move(result));
      struct Delivery {
        SoupServerMessage* msg;
        Result<nlohmann::ordered_json>* outcome;
      };
      g_main_context_invoke_full(
          nullptr, G_PRIORITY_DEFAULT,
          [](gpointer pending) -> gboolean {
            auto* delivery = static_cast<Delivery*>(pending);
            const auto& r = *delivery->outcome;
            respondJson(delivery->msg, r ? nlohmann::ordered_json{{"ok", true}, {"value", r.value()}}
                                         : nlohmann::ordered_json{{"ok", false}, {"error", r.message()}});
            soup_server_message_unpause(delivery->msg);
            return G_SOURCE_REMOVE;
          },
          new Delivery{msg, outcome},
          [](gpointer pending) {
            auto* delivery = static_cast<Delivery*>(pending);
            g_object_unref(delivery->msg);
            delete delivery->outcome;
            delete delivery;
          });
    });
  }

  void openEventStream(SoupServerMessage* msg) {
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    static constexpr std::string_view kHello = ": connected\n\n";
    soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_STATIC,
                             kHello.data(), kHello.size());
    g_signal_connect(msg, "finished", G_CALLBACK(&Impl::onEventClientGone), this);
    eventClients.push_back(static_cast<SoupServerMessage*>(g_object_ref(msg)));
  }

  static void onEventClientGone(SoupServerMessage* msg, gpointer self) {
    auto& clients = static_cast<Impl*>(self)->eventClients;
    auto it = std::find(clients.begin(), clients.end(), msg);
    if (it == clients.end()) return;
    clients.erase(it);
    g_signal_handlers_disconnect_by_data(msg, self);
    g_object_unref(msg);
  }

  void broadcast(const std::string& chunk) {
    const std::vector<SoupServerMessage*> clients = eventClients;
    for (SoupServerMessage* client : clients) {
      soup_message_body_append(soup_server_message_get_response_body(client), SOUP_MEMORY_COPY,
                               chunk.data(), chunk.size());
      soup_server_message_unpause(client);
    }
  }

  void serveAsset(SoupServerMessage* msg, std::string_view path, bool cameWithToken) {
    const auto found = assets::resolveAsset(path);
    if (found.asset == nullptr) return respondText(msg, SOUP_STATUS_NOT_FOUND, "Not found");
    auto body = assets::decompress(*found.asset);
    if (!body) return respondText(msg, SOUP_STATUS_INTERNAL_SERVER_ERROR, "Damaged asset");
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_append(headers, "Content-Security-Policy",
                                config.contentSecurityPolicy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Referrer-Policy", "no-referrer");
    const bool hashed = found.asset->path.starts_with("/assets/");
    soup_message_headers_append(headers, "Cache-Control",
                                hashed ? "private, max-age=31536000, immutable" : "no-store");
    if (cameWithToken) {
      // Lets the page's own sub-resources (scripts, styles) through without the token in
      // every URL; the page still sends the token explicitly with each command.
      const std::string cookie =
          policy.cookieName + "=" + policy.token + "; Path=/; HttpOnly; SameSite=Strict";
      soup_message_headers_append(headers, "Set-Cookie", cookie.c_str());
    }
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    const std::string mime(found.asset->mimeType);
    soup_server_message_set_response(msg, mime.c_str(), SOUP_MEMORY_COPY, body->data(),
                                     body->size());
  }
};

ServeServer::ServeServer(const bridge::CommandTable& commands, const config::HostConfig& config)
    : impl_(std::make_unique<Impl>(commands, config)) {}

ServeServer::~ServeServer() = default;

Result<std::string> ServeServer::start(const ServeOptions& options) {
  Impl& impl = *impl_;
  impl.server = soup_server_new("server-header", "Vorlent", nullptr);
  soup_server_add_handler(impl.server, nullptr, &Impl::onRequest, &impl, nullptr);

  GInetAddress* inet = g_inet_address_new_from_string(options.address.c_str());
  if (inet == nullptr) {
    return Result<std::string>::failure("Not an IP address: " + options.address);
  }
  GSocketAddress* socketAddress = g_inet_socket_address_new(inet, static_cast<guint16>(options.port));
  g_object_unref(inet);
  GError* error = nullptr;
  const gboolean listening = soup_server_listen(impl.server, socketAddress,
                                                static_cast<SoupServerListenOptions>(0), &error);
  g_object_unref(socketAddress);
  if (!listening) {
    std::string message = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return Result<std::string>::failure("Could not listen on " + options.address + ": " + message);
  }

  unsigned port = options.port;
  GSList* uris = soup_server_get_uris(impl.server);
  if (uris != nullptr) port = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  impl.policy = loopbackPolicy(options.address, port, newAccessToken());
  impl.keepAliveSource = g_timeout_add_seconds(
      kKeepAliveSeconds,
      [](gpointer self) -> gboolean {
        static_cast<Impl*>(self)->broadcast(": keep-alive\n\n");
        return G_SOURCE_CONTINUE;
      },
      &impl);
  return "http://" + impl.policy.allowedHosts.front() + "/?token=" + impl.policy.token;
}

void ServeServer::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  std::string chunk = "event: ";
  chunk.append(event).append("\ndata: ");
  chunk.append(payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  chunk.append("\n\n");
  impl_->broadcast(chunk);
}

}  // namespace vorlent::serve
