/*
 * Serves the embedded UI, command calls, uploads and a live event stream over HTTP with libsoup.
 * start listens, builds the access policy from the port really bound and returns the URL to open.
 * A request is screened when its headers arrive and again before it is served; a refusal at the
 * first stage takes the connection from libsoup and closes it a little later. Accepted requests go
 * by path to a command, an upload, the event stream or an asset. emit and the keep-alive timer
 * write to the open streams. The shared state has no lock and belongs to the main loop's thread.
 */
#include "serve/serve_server.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <vector>

#include "assets/asset_catalog.h"
#include "model/json_io.h"

namespace vorlent::serve {
namespace {

// Interval of the comment line sent to open event streams, so that a quiet stream still carries
// some traffic.
constexpr guint kKeepAliveSeconds = 15;
// How long a refused connection stays open, unread, after its answer went out.
constexpr guint kRefusedLingerMs = 1000;

void respondText(SoupServerMessage* msg, guint status, const std::string& text) {
  soup_server_message_set_status(msg, status, nullptr);
  soup_server_message_set_response(msg, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(),
                                   text.size());
}

// The status is 200 even when the call failed; the page tells the two apart by the "ok" field. The
// replace handler turns invalid UTF-8 into the replacement character, where the default would
// throw.
void respondJson(SoupServerMessage* msg, const nlohmann::ordered_json& body) {
  const std::string text =
      body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
  soup_message_headers_append(soup_server_message_get_response_headers(msg), "Cache-Control",
                              "no-store");
  soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, text.data(),
                                   text.size());
}

// What a call answers the page: {"ok": true, "value": ...} or {"ok": false, "error": "..."}.
nlohmann::ordered_json callReply(const Result<nlohmann::ordered_json>& result) {
  return result ? nlohmann::ordered_json{{"ok", true}, {"value", result.value()}}
                : nlohmann::ordered_json{{"ok", false}, {"error", result.message()}};
}

// A missing header gives a null pointer, which must not reach the string_view constructor. The
// view borrows libsoup's string, so it lasts no longer than the headers do.
std::string_view headerOrEmpty(SoupMessageHeaders* headers, const char* name) {
  const char* value = soup_message_headers_get_one(headers, name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// libsoup passes a null table when the URL has no query, so the table is checked before the
// lookup.
std::string_view queryToken(GHashTable* query) {
  const char* token =
      query == nullptr ? nullptr : static_cast<const char*>(g_hash_table_lookup(query, "token"));
  return token == nullptr ? std::string_view() : std::string_view(token);
}

// The facts are views into the message, the path and the query table; use them while those are
// alive and do not store them.
RequestFacts factsOf(SoupServerMessage* msg, std::string_view path, GHashTable* query) {
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
  const bool declared = soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH;
  return RequestFacts{soup_server_message_get_method(msg),
                      path,
                      headerOrEmpty(headers, "Host"),
                      headerOrEmpty(headers, "Origin"),
                      queryToken(query),
                      headerOrEmpty(headers, "X-Vorlent-Token"),
                      declared ? soup_message_headers_get_content_length(headers) : 0};
}

}  // namespace

struct ServeServer::Impl {
  const bridge::CommandTable& commands;
  config::HostConfig config;
  SoupServer* server = nullptr;
  AccessPolicy policy;
  UploadHandler upload;
  // Holds one reference for each open stream, released in onEventClientGone or in the destructor.
  std::vector<SoupServerMessage*> eventClients;
  guint keepAliveSource = 0;
  // Holds only the ids of timers that have not fired yet. A timer takes its own id out when it
  // fires, so the destructor never removes a source that is already gone.
  std::vector<guint> refusedSources;  // connections waiting to be closed

  Impl(const bridge::CommandTable& table, config::HostConfig cfg)
      : commands(table), config(std::move(cfg)) {}

  // The timers and signal handlers carry a pointer to this object, so they are taken away before
  // the server is shut down. Otherwise disconnecting could finish a stream and call
  // onEventClientGone while eventClients is being torn down.
  ~Impl() {
    if (keepAliveSource != 0) g_source_remove(keepAliveSource);
    // Removing the source runs Refused::close, so connections still lingering are closed here at
    // once.
    for (const guint source : refusedSources) g_source_remove(source);
    for (SoupServerMessage* client : eventClients) {
      g_signal_handlers_disconnect_by_data(client, this);
      g_object_unref(client);
    }
    if (server != nullptr) {
      soup_server_disconnect(server);
      g_object_unref(server);
    }
  }

  // A refused connection, taken from libsoup, waiting to be closed.
  struct Refused {
    Impl* impl;
    GIOStream* stream;
    GSocket* socket;
    guint source = 0;

    // The destroy notification of the linger timer: it runs both after the timer fires and when
    // ~Impl removes the source. It releases both references and the record itself. It must leave
    // refusedSources alone, because ~Impl is looping over that list when it calls here.
    static void close(gpointer data) {
      auto* refused = static_cast<Refused*>(data);
      (void)g_io_stream_close(refused->stream, nullptr, nullptr);
      if (refused->socket != nullptr) {
        (void)g_socket_close(refused->socket, nullptr);
        g_object_unref(refused->socket);
      }
      g_object_unref(refused->stream);
      delete refused;
    }
  };

  // Answers on the raw connection, so that libsoup never goes on to read the body the peer
  // announced: a refused peer costs its headers and nothing more.
  void refuseEarly(SoupServerMessage* msg, const Verdict& verdict) {
    GSocket* socket = soup_server_message_get_socket(msg);
    // The extra reference keeps the socket usable after the connection is taken from the message;
    // Refused::close gives it back.
    if (socket != nullptr) g_object_ref(socket);
    GIOStream* stream = soup_server_message_steal_connection(msg);
    if (stream == nullptr) {
      if (socket != nullptr) g_object_unref(socket);
      return;
    }
    // Written by hand because libsoup no longer handles this connection. Content-Length counts the
    // bytes of the text, so "Forbidden" gives 9, and the blank line ends the headers.
    std::string reply = "HTTP/1.1 " + std::to_string(verdict.status) + " " +
                        soup_status_get_phrase(verdict.status) +
                        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                        std::to_string(verdict.text.size()) + "\r\nConnection: close\r\n\r\n";
    reply.append(verdict.text);
    GOutputStream* out = g_io_stream_get_output_stream(stream);
    // A peer that does not take its answer loses it; nothing here waits for it.
    (void)g_output_stream_write_all(out, reply.data(), reply.size(), nullptr, nullptr, nullptr);
    // The peer sees the end of the answer at once. Closing the socket with its body still
    // arriving would reset the connection and could destroy the answer before the peer read
    // it, so the socket is closed a moment later; its body is never read meanwhile.
    if (socket != nullptr) (void)g_socket_shutdown(socket, FALSE, TRUE, nullptr);
    auto* refused = new Refused{this, stream, socket};
    // The timer can fire only from the main loop, which is this thread, so source is set before
    // the callback reads it.
    refused->source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, kRefusedLingerMs,
        [](gpointer data) -> gboolean {
          auto* r = static_cast<Refused*>(data);
          auto& sources = r->impl->refusedSources;
          sources.erase(std::remove(sources.begin(), sources.end(), r->source), sources.end());
          return G_SOURCE_REMOVE;
        },
        refused, &Refused::close);
    refusedSources.push_back(refused->source);
  }

  // Runs once the request line and headers are in, before any of the body is read.
  static void onHeaders(SoupServer* /*server*/, SoupServerMessage* msg, const char* path,
                        GHashTable* query, gpointer self) {
    static_cast<Impl*>(self)->screen(msg, path, query);
  }

  void screen(SoupServerMessage* msg, std::string_view path, GHashTable* query) {
    const Verdict verdict = screenRequest(policy, factsOf(msg, path, query));
    if (verdict.status != 0) return refuseEarly(msg, verdict);
    // A chunked body declares no length: it is counted as it arrives.
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
    // Such a request passed the size check with a length of 0, so the limit is enforced chunk by
    // chunk from here on.
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CHUNKED) {
      g_signal_connect(msg, "got-chunk", G_CALLBACK(&Impl::onBodyChunk), this);
    }
  }

  static void onBodyChunk(SoupServerMessage* msg, GBytes* /*chunk*/, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    // The length is the total received so far, not the size of this chunk. A body of exactly
    // maxBodyBytes is still accepted.
    if (soup_server_message_get_request_body(msg)->length <= impl->policy.maxBodyBytes) return;
    // Disconnected first, so that no later chunk can refuse the same message a second time.
    g_signal_handlers_disconnect_by_data(msg, self);
    impl->refuseEarly(msg, bodyTooLarge(impl->policy));
  }

  static void onRequest(SoupServer* /*server*/, SoupServerMessage* msg, const char* path,
                        GHashTable* query, gpointer self) {
    static_cast<Impl*>(self)->handle(msg, path, query);
  }

  void handle(SoupServerMessage* msg, std::string_view path, GHashTable* query) {
    // Screened when the headers came in; looked at again so that no request is served unless
    // it passed, whatever order libsoup runs the handlers in.
    const Verdict verdict = screenRequest(policy, factsOf(msg, path, query));
    if (verdict.status != 0) {
      // This refusal goes through libsoup as a normal response, unlike refuseEarly, so it asks for
      // the connection to be closed by header.
      soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Connection",
                                   "close");
      return respondText(msg, verdict.status, verdict.text);
    }
    if (path == "/api/invoke") return invoke(msg);
    if (path == "/api/upload") return receiveUpload(msg, query);
    if (path == "/api/events") return openEventStream(msg);
    serveAsset(msg, path);
  }

  // Parses the body as {"name": ..., "args": {...}} and passes it to the command table. Malformed
  // input is answered with 400 at once; whatever the command itself reports, failure included,
  // goes out later as a 200 reply built by callReply.
  void invoke(SoupServerMessage* msg) {
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    GBytes* bytes = soup_message_body_flatten(body);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    auto parsed = model::json_io::parseText(std::string_view(data, size));
    g_bytes_unref(bytes);
    // Nesting that is too deep gets the parser's own message, since the general hint about the
    // expected shape would mislead.
    if (!parsed && parsed.error().code == model::json_io::tooDeepCode) {
      return respondText(msg, SOUP_STATUS_BAD_REQUEST, parsed.message());
    }
    if (!parsed || !parsed->is_object() || !parsed->contains("name") ||
        !(*parsed)["name"].is_string()) {
      return respondText(msg, SOUP_STATUS_BAD_REQUEST,
                         "Expected a JSON object {\"name\": ..., \"args\": {...}}");
    }
    nlohmann::ordered_json& request = *parsed;
    const std::string name = request["name"].get<std::string>();
    // Missing args become an empty object, so {"name": "x"} reaches the command like {"name": "x",
    // "args": {}}.
    const nlohmann::ordered_json args =
        request.contains("args") ? std::move(request["args"]) : nlohmann::ordered_json::object();

    // The reply may come from a worker thread; it is always delivered on the server's loop.
    soup_server_message_pause(msg);
    // Keeps the message alive until the answer is delivered, even if the peer leaves meanwhile.
    // The delivery releases this one reference, so a command must call back exactly once.
    g_object_ref(msg);
    commands.dispatch(name, args, [msg](Result<nlohmann::ordered_json> result) {
      auto* outcome = new Result<nlohmann::ordered_json>(std::move(result));
      struct Delivery {
        SoupServerMessage* msg;
        Result<nlohmann::ordered_json>* outcome;
      };
      // A null context means the global default one. When the caller already owns it the function
      // runs right here; from another thread it is queued for the loop.
      g_main_context_invoke_full(
          nullptr, G_PRIORITY_DEFAULT,
          [](gpointer pending) -> gboolean {
            auto* delivery = static_cast<Delivery*>(pending);
            respondJson(delivery->msg, callReply(*delivery->outcome));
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

  // A file's bytes as the request body, its name in the query: the page sends a picked file
  // as it is, where `upload_file` would make it a third larger as Base64 and parse it as JSON.
  void receiveUpload(SoupServerMessage* msg, GHashTable* query) {
    // Without a handler the answer matches that for an unknown path.
    if (!upload) return respondText(msg, SOUP_STATUS_NOT_FOUND, "Not found");
    const auto* name = query != nullptr
                           ? static_cast<const char*>(g_hash_table_lookup(query, "name"))
                           : nullptr;
    if (name == nullptr) return respondText(msg, SOUP_STATUS_BAD_REQUEST, "Expected ?name=");
    GBytes* bytes = soup_message_body_flatten(soup_server_message_get_request_body(msg));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // The handler runs on the loop and gets a view that ends with the unref below, so it must copy
    // whatever it keeps. Other requests wait until it returns.
    auto stored = upload(name, std::string_view(data, size));
    g_bytes_unref(bytes);
    respondJson(msg, callReply(stored));
  }

  void openEventStream(SoupServerMessage* msg) {
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    // Chunked, because the total length is not known. soup_message_body_complete is not called for
    // it, so the response stays open for later events.
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    // A line starting with a colon is a comment in the event-stream format, so the page's event
    // listeners do not see it. It gives the response something to send straight away.
    static constexpr std::string_view kHello = ": connected\n\n";
    soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_STATIC,
                             kHello.data(), kHello.size());
    g_signal_connect(msg, "finished", G_CALLBACK(&Impl::onEventClientGone), this);
    eventClients.push_back(static_cast<SoupServerMessage*>(g_object_ref(msg)));
  }

  static void onEventClientGone(SoupServerMessage* msg, gpointer self) {
    auto& clients = static_cast<Impl*>(self)->eventClients;
    auto it = std::find(clients.begin(), clients.end(), msg);
    // The reference is released only if the message was still listed, so it cannot be dropped
    // twice.
    if (it == clients.end()) return;
    clients.erase(it);
    // Disconnect before the unref, which may free the message.
    g_signal_handlers_disconnect_by_data(msg, self);
    g_object_unref(msg);
  }

  void broadcast(const std::string& chunk) {
    // Loops over a copy, so a client that drops out of eventClients during the loop does not
    // invalidate the iteration.
    const std::vector<SoupServerMessage*> clients = eventClients;
    for (SoupServerMessage* client : clients) {
      soup_message_body_append(soup_server_message_get_response_body(client), SOUP_MEMORY_COPY,
                               chunk.data(), chunk.size());
      // libsoup stops writing when it has sent all the chunks it holds; unpausing makes it pick up
      // the one just added.
      soup_server_message_unpause(client);
    }
  }

  void serveAsset(SoupServerMessage* msg, std::string_view path) {
    const auto found = assets::resolveAsset(path);
    if (found.asset == nullptr) return respondText(msg, SOUP_STATUS_NOT_FOUND, "Not found");
    auto body = assets::decompress(*found.asset);
    if (!body) return respondText(msg, SOUP_STATUS_INTERNAL_SERVER_ERROR, "Damaged asset");
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_append(headers, "Content-Security-Policy",
                                config.contentSecurityPolicy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Referrer-Policy", "no-referrer");
    // Decided by the path prefix alone. Files under "/assets/" may be cached for 365 days without
    // asking again, so changed content there needs a new name; everything else, such as the start
    // page, is fetched each time.
    const bool hashed = found.asset->path.starts_with("/assets/");
    soup_message_headers_append(headers, "Cache-Control",
                                hashed ? "private, max-age=31536000, immutable" : "no-store");
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    const std::string mime(found.asset->mimeType);
    soup_server_message_set_response(msg, mime.c_str(), SOUP_MEMORY_COPY, body->data(),
                                     body->size());
  }
};

ServeServer::ServeServer(const bridge::CommandTable& commands, const config::HostConfig& config)
    : impl_(std::make_unique<Impl>(commands, config)) {}

ServeServer::~ServeServer() = default;

// Call once for each object. On failure the partly set up server stays in impl and is released by
// its destructor.
Result<std::string> ServeServer::start(const ServeOptions& options) {
  Impl& impl = *impl_;
  impl.server = soup_server_new("server-header", "Vorlent", nullptr);
  // The early handler runs before the body is read, the normal one after it. Both receive the
  // address of Impl, which stays fixed because it is held through a unique_ptr.
  soup_server_add_early_handler(impl.server, nullptr, &Impl::onHeaders, &impl, nullptr);
  soup_server_add_handler(impl.server, nullptr, &Impl::onRequest, &impl, nullptr);

  GInetAddress* inet = g_inet_address_new_from_string(options.address.c_str());
  if (inet == nullptr) {
    return Result<std::string>::failure("Not an IP address: " + options.address);
  }
  GSocketAddress* socketAddress =
      g_inet_socket_address_new(inet, static_cast<guint16>(options.port));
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
  // With options.port 0 the system picks the port, so the real one is read back from the listening
  // URI. The policy compares Host with the port included, and port 0 would match no request.
  if (uris != nullptr) port = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  // Set after listening, because the port is only known now. Until then the policy has no allowed
  // hosts, so it would refuse every request.
  impl.policy = loopbackPolicy(options.address, port, newAccessToken());
  impl.policy.maxBodyBytes = options.maxBodyBytes;
  impl.upload = options.upload;
  impl.keepAliveSource = g_timeout_add_seconds(
      kKeepAliveSeconds,
      [](gpointer self) -> gboolean {
        static_cast<Impl*>(self)->broadcast(": keep-alive\n\n");
        return G_SOURCE_CONTINUE;
      },
      &impl);
  // front() is the listening address itself, in brackets for IPv6, as loopbackPolicy puts it
  // first.
  return "http://" + impl.policy.allowedHosts.front() + "/?token=" + impl.policy.token;
}

// Builds one server-sent event: the name "saved" with {"id":7} becomes "event: saved", "data:
// {"id":7}" and a blank line that ends it. The dump is a single line with line breaks in strings
// escaped, so the payload cannot split the event; the name is written as it is and must hold no
// line break. With no open streams the event is dropped, not kept for later.
void ServeServer::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  std::string chunk = "event: ";
  chunk.append(event).append("\ndata: ");
  chunk.append(payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  chunk.append("\n\n");
  impl_->broadcast(chunk);
}

}  // namespace vorlent::serve
