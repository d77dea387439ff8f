/*
 * Shows the UI in a GTK window around a WebKit view and connects the page to the command table.
 * The view loads embedded files through a custom URI scheme; the page posts JSON calls, which are
 * dispatched as commands, and replies and events go back as small scripts run in the page. The
 * callbacks share one Shell, owned by runDesktop for as long as the main loop runs. Closing is a
 * handshake: the page is told first, and the window goes once it confirms or a timer runs out. A
 * self-test can drive the same path and set the exit status.
 */
#include "desktop/desktop_shell.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "assets/asset_catalog.h"
#include "bridge/event_sink.h"
#include "desktop/ipc_bootstrap_js.h"
#include "desktop/process_stats.h"
#include "dialogs/gtk_dialogs.h"
#include "model/json_io.h"

namespace vorlent::desktop {
namespace {

using Json = nlohmann::ordered_json;

constexpr guint kCloseGraceSeconds = 10;
// The script below waits up to 30 s for start-up and then up to 20 s for a response. That is 50 s
// together, so its own, more exact error normally comes before this limit.
constexpr guint kSelfTestSeconds = 60;

// State shared by the GTK and WebKit callbacks, which receive it as a raw pointer. The window and
// view pointers are null before creation and again after destroyWindow, so code that may run late
// has to test them first.
struct Shell : bridge::EventSink {
  bridge::CommandTable* commands = nullptr;
  config::HostConfig config;
  DesktopOptions options;
  std::string origin;  // "vorlent://app"
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool closeRequested = false;
  guint closeTimer = 0;
  int exitStatus = 0;
  bool selfTestStarted = false;

  // The && in the script drops the event quietly when the page has not yet defined its receiver.
  // Dumping the name as JSON gives a quoted and escaped JavaScript string, and the replace handler
  // swaps invalid UTF-8 for a substitute character where dump would otherwise throw.
  void emit(std::string_view event, const Json& payload) override {
    if (view == nullptr) return;
    const std::string script = "window.__VORLENT_EMIT__ && window.__VORLENT_EMIT__(" +
                               Json(std::string(event)).dump() + "," +
                               payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }

  // Settles the page's call with this id. A failure for id 7 becomes
  // window.__VORLENT_RESOLVE__(7,false,"message"), so the page gets the error's text alone. A
  // reply that arrives after the window is gone is dropped.
  void resolve(std::int64_t id, const Result<Json>& result) {
    if (view == nullptr) return;
    const Json payload = result ? result.value() : Json(result.message());
    const std::string script = "window.__VORLENT_RESOLVE__(" + std::to_string(id) + "," +
                               (result ? "true" : "false") + "," +
                               payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }

  [[nodiscard]] bool pageIsOurs() const {
    const char* uri = webkit_web_view_get_uri(view);
    return uri != nullptr && std::string_view(uri).starts_with(origin + "/");
  }

  // May be called more than once, as the second call finds nothing left to do. The pending timer
  // goes first so that it cannot fire on a closed window. Both pointers are cleared before the
  // widget is destroyed, so handlers that run during destruction already see the window as gone.
  // The "destroy" signal then ends the main loop.
  void destroyWindow() {
    if (closeTimer != 0) {
      g_source_remove(closeTimer);
      closeTimer = 0;
    }
    if (window != nullptr) {
      GtkWidget* w = window;
      window = nullptr;
      view = nullptr;
      gtk_widget_destroy(w);
    }
  }

  // Ends the self-test whichever way it went: success goes to stdout, failure to stderr, and
  // runDesktop returns the status once destroying the window has stopped the main loop.
  void finishSelfTest(int status, const std::string& message) {
    std::fprintf(status == 0 ? stdout : stderr, "self-test: %s\n", message.c_str());
    std::fflush(nullptr);
    exitStatus = status;
    destroyWindow();
  }
};

// Answers one request on the custom scheme from the embedded files. A missing asset and one that
// cannot be decompressed get the same "Not found" error.
void serveAsset(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const auto found = assets::resolveAsset(path == nullptr ? "/" : path);
  std::optional<std::string> body;
  if (found.asset != nullptr) body = assets::decompress(*found.asset);
  if (!body) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes object points into this string without copying it, so the string must live on the
  // heap until the last reference is dropped; the free function then deletes it.
  auto* bytes = new std::string(std::move(*body));
  GBytes* gbytes = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(gbytes)));
  // The engine takes this as the bare type: with "; charset=..." attached, a stylesheet is not
  // recognised as CSS and is dropped. The full type still goes out as a header.
  const std::string mime(found.asset->mimeType);
  // "text/css; charset=utf-8" becomes "text/css". Without a semicolon find returns npos and substr
  // keeps the whole text.
  const std::string bareType = mime.substr(0, mime.find(';'));
  webkit_uri_scheme_response_set_content_type(response, bareType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              shell->config.contentSecurityPolicy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request and the response hold their own references by now, so ours are released here and
  // the body lives until WebKit has read it.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(gbytes);
}

// Receives one call from the page, an object with an integer "id", a string "method" and optional
// "params". Messages of another shape are dropped without a reply.
void onScriptMessage(WebKitUserContentManager* /*manager*/, WebKitJavascriptResult* result,
                     gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (shell->view == nullptr || !shell->pageIsOurs()) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  auto parsed = vorlent::model::json_io::parseText(text);
  // Such a message is still answered under its id, so the page's promise is rejected instead of
  // staying open. The second parse runs with exceptions off and needs the text, which is why it is
  // freed only after it.
  if (!parsed && parsed.error().code == vorlent::model::json_io::tooDeepCode) {
    // Only the top level is kept, which is all it takes to answer the call with the refusal.
    const Json shallow = Json::parse(
        text, [](int depth, Json::parse_event_t, Json&) { return depth <= 1; }, false);
    g_free(text);
    if (shallow.is_object() && shallow.contains("id") && shallow["id"].is_number_integer()) {
      shell->resolve(shallow["id"].get<std::int64_t>(), Result<Json>(parsed.error()));
    }
    return;
  }
  g_free(text);
  if (!parsed) return;
  Json& message = *parsed;
  // Indexing a missing key on this non-const object inserts null, so an absent "id" or "method"
  // fails the type test instead of throwing.
  if (!message.is_object() || !message["id"].is_number_integer() ||
      !message["method"].is_string()) {
    return;
  }
  const auto id = message["id"].get<std::int64_t>();
  const auto method = message["method"].get<std::string>();
  const Json params = message.contains("params") ? message["params"] : Json::object();
  // The reply may come later or on another thread, so the callback captures the id by value and
  // keeps nothing of the parsed message.
  shell->commands->dispatch(method, params, [shell, id](Result<Json> reply) {
    struct Delivery {
      Shell* shell;
      std::int64_t id;
      Result<Json> reply;
    };
    // WebKit may only be used from the main thread. This runs the delivery at once if the caller
    // already owns the main context and queues it there otherwise. The Delivery owns the reply and
    // is deleted by the last callback after it has run.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer d) -> gboolean {
          auto* delivery = static_cast<Delivery*>(d);
          delivery->shell->resolve(delivery->id, delivery->reply);
          return G_SOURCE_REMOVE;
        },
        new Delivery{shell, id, std::move(reply)},
        [](gpointer d) { delete static_cast<Delivery*>(d); });
  });
}

// The UI only ever lives on our scheme; anything else a page tries to navigate to is refused
// rather than loaded into the window that holds the bridge.
gboolean onDecidePolicy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  // Returning FALSE leaves other decisions, such as those about responses, to WebKit's default
  // handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  // A request for a new window is refused even for our own origin, since the first test admits
  // only navigation inside the existing view.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr &&
      std::string_view(uri).starts_with(shell->origin + "/")) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// Returning TRUE keeps GTK from destroying the window. The page is told instead and answers with
// window_close_ready, which leads to destroyWindow.
gboolean onDeleteEvent(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (shell->closeRequested) return TRUE;  // already waiting for the page
  shell->closeRequested = true;
  shell->emit("window-close-requested", Json::object());
  // A page that never answers must not make the window impossible to close.
  shell->closeTimer = g_timeout_add_seconds(
      kCloseGraceSeconds,
      [](gpointer d) -> gboolean {
        auto* s = static_cast<Shell*>(d);
        // This source is removed by the return value below. Clearing the id first keeps
        // destroyWindow from removing the same source a second time.
        s->closeTimer = 0;
        std::fprintf(stderr, "vorlent: the page did not confirm its flush; closing anyway\n");
        s->destroyWindow();
        return G_SOURCE_REMOVE;
      },
      shell);
  return TRUE;
}

// Body of an async function that WebKit runs with sendUrl as its argument; a thrown error reaches
// onSelfTestScript as a failed call. The URL is set through the prototype's own setter and
// followed by an input event, so a UI framework that tracks the field's value notices the change.
// readyAt and editorAt are epoch milliseconds, because timeOrigin is added to the page's own
// clock.
constexpr const char* kSelfTestScript = R"JS(
const deadline = Date.now() + 30000;
while (!document.querySelector('[data-testid="app-ready"]')) {
  if (Date.now() > deadline) throw new Error('the UI did not pass its start-up gate');
  await new Promise((r) => setTimeout(r, 5));
}
const readyAt = performance.timeOrigin + performance.now();
// The editor is loaded after the start-up gate opens; the window is of use once it is there.
let input = null;
while (!(input = document.querySelector('input[aria-label="URL"]'))) {
  if (Date.now() > deadline) throw new Error('the URL field did not appear');
  await new Promise((r) => setTimeout(r, 5));
}
const editorAt = performance.timeOrigin + performance.now();
const ipc = window.__VORLENT_IPC__;
const key = '__self_test__';
const value = JSON.stringify({ checkedAt: Date.now() });
await ipc.invoke('set_stored_data', { key, value });
const back = await ipc.invoke('get_stored_data', { key });
await ipc.invoke('remove_stored_data', { key });
if (back !== value) throw new Error('storage round trip answered ' + JSON.stringify(back));
// With a URL given, go through the editor as a user would: type it, press Send, wait for the
// response to be shown.
let sent = null;
if (sendUrl) {
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  input.focus();
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, sendUrl);
  input.dispatchEvent(new Event('input', { bubbles: true }));
  await frame();
  document.querySelector('[data-testid="send-button"]').click();
  const until = Date.now() + 20000;
  let status = null;
  while (!(status = document.querySelector('[data-testid="response-status"]'))) {
    if (Date.now() > until) throw new Error('no response was shown after Send');
    await new Promise((r) => setTimeout(r, 20));
  }
  const text = (id) => document.querySelector('[data-testid="' + id + '"]')?.textContent ?? '';
  sent = { status: status.textContent, time: text('response-time'), size: text('response-size') };
}
// Let styles injected at first render settle before anyone takes a picture.
await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 500)));
const nav = performance.getEntriesByType('navigation')[0];
return JSON.stringify({ page: document.title + ' ' + window.innerWidth + 'x' + window.innerHeight, readyAt, editorAt, sent,
  navigationStart: performance.timeOrigin, domContentLoaded: nav ? nav.domContentLoadedEventEnd : null });
)JS";

// Last step of a self-test with a screenshot. Each path ends in finishSelfTest, since the main
// loop would otherwise run on until the time limit.
void onSnapshot(GObject* source, GAsyncResult* res, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  GError* error = nullptr;
  cairo_surface_t* surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), res, &error);
  if (surface == nullptr) {
    shell->finishSelfTest(1, std::string("screenshot failed: ") + (error ? error->message : "?"));
    g_clear_error(&error);
    return;
  }
  const auto status = cairo_surface_write_to_png(surface, shell->options.screenshotPath.c_str());
  // The surface is ours to release, and the status has been copied out of the write by now.
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    shell->finishSelfTest(1, "could not write " + shell->options.screenshotPath);
    return;
  }
  shell->finishSelfTest(0, "ok, screenshot in " + shell->options.screenshotPath);
}

// Reads the script's answer, prints the figures and either finishes the test or goes on to the
// screenshot.
void onSelfTestScript(GObject* source, GAsyncResult* res, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
  if (value == nullptr) {
    shell->finishSelfTest(1, std::string("bridge round trip failed: ") +
                                 (error != nullptr ? error->message : "unknown error"));
    g_clear_error(&error);
    return;
  }
  gchar* text = jsc_value_to_string(value);
  // With exceptions off, text that is not JSON gives a discarded value, which the is_object test
  // below rejects.
  const auto answer = Json::parse(text, nullptr, false);
  g_free(text);
  g_object_unref(value);
  // readyAt is checked here because it is read further down without a default, unlike the other
  // figures.
  if (!answer.is_object() || !answer.contains("readyAt") || !answer["readyAt"].is_number()) {
    shell->finishSelfTest(1, "the page's answer is not readable");
    return;
  }
  std::fprintf(stdout, "self-test: page answered: %s\n",
               answer.value("page", std::string()).c_str());
  if (!shell->options.sendUrl.empty()) {
    const auto sent = answer.find("sent");
    // The script leaves "sent" null when it did not go through the editor, which is a failure once
    // a URL was asked for.
    if (sent == answer.end() || !sent->is_object()) {
      shell->finishSelfTest(1, "the page did not report the send");
      return;
    }
    std::fprintf(stdout, "self-test: sent GET %s: %s, %s, %s\n", shell->options.sendUrl.c_str(),
                 sent->value("status", std::string()).c_str(),
                 sent->value("time", std::string()).c_str(),
                 sent->value("size", std::string()).c_str());
  }
  // Start-up figures for the benchmark script: the page is usable at `readyAt`.
  if (const auto started = processStartEpochMs()) {
    // Both times are epoch milliseconds, so a process started at 5000 with a page ready at 5850
    // prints 850 ms.
    std::fprintf(stdout, "self-test: ready after %.0f ms\n",
                 answer["readyAt"].get<double>() - *started);
    std::fprintf(stdout, "self-test: editor ready after %.0f ms\n",
                 answer.value("editorAt", 0.0) - *started);
    // domContentLoaded is already counted from the start of the navigation, so the process start
    // is not subtracted from it.
    std::fprintf(stdout, "self-test: navigation began after %.0f ms, DOM loaded %.0f ms later\n",
                 answer.value("navigationStart", 0.0) - *started,
                 answer.value("domContentLoaded", 0.0));
  }
  // WebKit runs the page in helper processes, so this process alone would show too little. PSS
  // splits shared pages among their users, which lets the sum avoid counting them twice; 204800
  // KiB prints as 200.0 MiB.
  const auto memory = processTreeMemory(getpid());
  std::fprintf(stdout, "self-test: memory %.1f MiB (PSS) in %d processes\n",
               static_cast<double>(memory.pssKiB) / 1024.0, memory.processes);
  if (shell->options.screenshotPath.empty()) {
    shell->finishSelfTest(0, "ok");
    return;
  }
  webkit_web_view_get_snapshot(shell->view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, onSnapshot, shell);
}

// Starts the self-test script at the first finished load. The flag keeps a later load from
// starting it a second time.
void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (event != WEBKIT_LOAD_FINISHED || !shell->options.selfTest || shell->selfTestStarted) return;
  shell->selfTestStarted = true;
  // Builds the dictionary of named arguments; the key "sendUrl" becomes the variable of that name
  // inside the script.
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "sendUrl",
                        g_variant_new_string(shell->options.sendUrl.c_str()));
  webkit_web_view_call_async_javascript_function(view, kSelfTestScript, -1,
                                                 g_variant_builder_end(&arguments), nullptr,
                                                 nullptr, nullptr, onSelfTestScript, shell);
}

}  // namespace

// Opens the window, runs the main loop until the window is destroyed and returns the exit status:
// 1 without a display, otherwise 0 unless the self-test failed.
int runDesktop(bridge::CommandTable& commands, const config::HostConfig& config,
               const DesktopOptions& options, bridge::EventHub& events) {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "vorlent: cannot open a window (no display); try `vorlent serve`\n");
    return 1;
  }
  // The callbacks below keep raw pointers to this object, so it has to outlive the main loop.
  auto shell = std::make_unique<Shell>();
  shell->commands = &commands;
  shell->config = config;
  shell->options = options;
  shell->origin = config.assetScheme + "://app";

  // The parent window is looked up at each call, because it does not exist yet at this point and
  // is null again after closing.
  dialogs::registerGtkDialogCommands(commands, [s = shell.get()] {
    return s->window != nullptr ? GTK_WINDOW(s->window) : nullptr;
  });
  // The page's half of the closing handshake, called once it is ready for the window to go.
  commands.add("window_close_ready", {}, [s = shell.get()](const bridge::Args&) {
    // Destroy after answering, so the page's promise settles before its view goes away.
    g_idle_add(
        [](gpointer d) -> gboolean {
          static_cast<Shell*>(d)->destroyWindow();
          return G_SOURCE_REMOVE;
        },
        s);
    return Result<Json>(Json(nullptr));
  });

  WebKitWebContext* context = webkit_web_context_new();
  // One local page and no browsing: the engine's page and resource caches only cost memory.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // A custom scheme has neither property by default. The page needs a secure context for the web
  // features limited to one, and CORS support for requests to the scheme from another origin.
  webkit_security_manager_register_uri_scheme_as_secure(security, config.assetScheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config.assetScheme.c_str());
  webkit_web_context_register_uri_scheme(context, config.assetScheme.c_str(), serveAsset,
                                         shell.get(), nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Connected before the handler is registered so that no early message is missed. The part after
  // the colons must equal the name registered on the next statement.
  g_signal_connect(content, "script-message-received::vorlent", G_CALLBACK(onScriptMessage),
                   shell.get());
  webkit_user_content_manager_register_script_message_handler(content, "vorlent");
  // Injected before the page's own scripts run, so they find the bridge in place. Frames inside
  // the page do not receive it.
  WebKitUserScript* bootstrap =
      webkit_user_script_new(kIpcBootstrapJs, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bootstrap);
  webkit_user_script_unref(bootstrap);

  // The context and the content manager can be set only while the view is constructed, hence
  // g_object_new. The view takes its own references, so ours are dropped right after.
  shell->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                             "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(context);
  // The UI is forms, lists and text: painting without a compositor starts faster and saves
  // about a hundred MiB across the engine's processes. VORLENT_GPU_COMPOSITING=1 turns it back on.
  const char* compositing = std::getenv("VORLENT_GPU_COMPOSITING");
  if (compositing == nullptr || std::string_view(compositing) != "1") {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(shell->view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  if (options.selfTest) {
    // The page's console is the only witness when something fails to load in the window.
    webkit_settings_set_enable_write_console_messages_to_stdout(
        webkit_web_view_get_settings(shell->view), TRUE);
  }
  // Both handlers are connected before the load below, so the entry page passes through the
  // navigation check as well and its finished load is seen.
  g_signal_connect(shell->view, "decide-policy", G_CALLBACK(onDecidePolicy), shell.get());
  g_signal_connect(shell->view, "load-changed", G_CALLBACK(onLoadChanged), shell.get());

  shell->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(shell->window, config.window.label.c_str());
  gtk_window_set_role(GTK_WINDOW(shell->window), config.window.label.c_str());
  gtk_window_set_title(GTK_WINDOW(shell->window), config.window.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(shell->window), config.window.width, config.window.height);
  gtk_container_add(GTK_CONTAINER(shell->window), GTK_WIDGET(shell->view));
  g_signal_connect(shell->window, "delete-event", G_CALLBACK(onDeleteEvent), shell.get());
  g_signal_connect(shell->window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  if (options.selfTest) {
    // Covers the cases where the script never starts or never answers, so an unattended run still
    // ends, with status 1.
    g_timeout_add_seconds(
        kSelfTestSeconds,
        [](gpointer d) -> gboolean {
          static_cast<Shell*>(d)->finishSelfTest(1, "timed out waiting for the page");
          return G_SOURCE_REMOVE;
        },
        shell.get());
  }

  const std::string entry = shell->origin + "/" + config.window.entryPage;
  webkit_web_view_load_uri(shell->view, entry.c_str());
  gtk_widget_show_all(shell->window);
  // Events are sent to the shell only while the main loop runs. The target is cleared before this
  // function returns, because the shell is freed then and the hub would be left with a dangling
  // pointer.
  events.setTarget(shell.get());
  gtk_main();
  events.setTarget(nullptr);
  return shell->exitStatus;
}

}  // namespace vorlent::desktop
