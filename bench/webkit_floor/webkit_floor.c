// The least a GTK 3 + WebKitGTK window can do: open, load a one-line page with a text field,
// focus it and paint. bench/desktop_startup.sh runs it next to the app's self-test so that the
// app's start-up time and memory are read against what the same libraries cost on their own.
//
// It mirrors the app's window where that changes the cost (its own web context and cache model,
// a custom scheme serving the page, a script message channel, compositing off unless
// VORLENT_GPU_COMPOSITING=1, the same window size) and measures the same way as the app's
// self-test: the page's clock against the process's start time in /proc, and the proportional
// set size of this process and every process below it.
//
// Build: cc -O2 webkit_floor.c $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)

#include <dirent.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

enum { kTimeoutSeconds = 60 };

// Two animation frames after the focus: by then the field and its caret have been painted.
static const char kPage[] =
    "<!doctype html><input id=f><script>f.focus();requestAnimationFrame(()=>"
    "requestAnimationFrame(()=>webkit.messageHandlers.floor.postMessage("
    "performance.timeOrigin+performance.now())))</script>";

static GtkWidget *window;
static int exit_status = 1;

// The fields of /proc/<pid>/stat after the command name, which may itself hold blanks and ')'.
// Returns the number of fields stored; fields[0] is the state (field 3 of the file).
static int stat_fields(const char *pid, char *buffer, size_t size, char **fields, int max) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%s/stat", pid);
  FILE *in = fopen(path, "r");
  if (in == NULL) return 0;
  const size_t length = fread(buffer, 1, size - 1, in);
  fclose(in);
  buffer[length] = '\0';
  char *rest = strrchr(buffer, ')');
  if (rest == NULL) return 0;
  int count = 0;
  char *save = NULL;
  for (char *field = strtok_r(rest + 1, " \n", &save); field != NULL && count < max;
       field = strtok_r(NULL, " \n", &save)) {
    fields[count++] = field;
  }
  return count;
}

// Milliseconds since the epoch at which this process started, from the kernel's record, so the
// time before main (the dynamic loader binding the engine's libraries) is counted too.
static double process_start_epoch_ms(void) {
  char buffer[1024];
  char *fields[20];
  if (stat_fields("self", buffer, sizeof buffer, fields, 20) < 20) return -1;
  const double ticks = strtod(fields[19], NULL);  // field 22: start time in ticks after boot
  FILE *in = fopen("/proc/stat", "r");
  if (in == NULL) return -1;
  char line[512];
  double boot_seconds = -1;
  while (fgets(line, sizeof line, in) != NULL) {
    if (strncmp(line, "btime ", 6) == 0) {
      boot_seconds = strtod(line + 6, NULL);
      break;
    }
  }
  fclose(in);
  if (boot_seconds < 0) return -1;
  return (boot_seconds + ticks / (double)sysconf(_SC_CLK_TCK)) * 1000.0;
}

// Proportional set size: shared libraries count once across the tree, not once per process.
static long pss_kib(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/smaps_rollup", (int)pid);
  FILE *in = fopen(path, "r");
  if (in == NULL) return 0;
  char line[256];
  long kib = 0;
  while (fgets(line, sizeof line, in) != NULL) {
    if (strncmp(line, "Pss:", 4) == 0) {
      kib = strtol(line + 4, NULL, 10);
      break;
    }
  }
  fclose(in);
  return kib;
}

// This process and all below it: the engine's web and network processes are its children.
static void tree_memory(pid_t root, long *total_kib, int *processes) {
  GArray *parents = g_array_new(FALSE, FALSE, sizeof(pid_t));
  GArray *pids = g_array_new(FALSE, FALSE, sizeof(pid_t));
  DIR *proc = opendir("/proc");
  for (struct dirent *entry; proc != NULL && (entry = readdir(proc)) != NULL;) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char buffer[1024];
    char *fields[2];
    if (stat_fields(entry->d_name, buffer, sizeof buffer, fields, 2) < 2) continue;
    const pid_t parent = (pid_t)atoi(fields[1]);
    const pid_t pid = (pid_t)atoi(entry->d_name);
    g_array_append_val(parents, parent);
    g_array_append_val(pids, pid);
  }
  if (proc != NULL) closedir(proc);
  *total_kib = 0;
  *processes = 0;
  GArray *pending = g_array_new(FALSE, FALSE, sizeof(pid_t));
  g_array_append_val(pending, root);
  while (pending->len > 0) {
    const pid_t pid = g_array_index(pending, pid_t, pending->len - 1);
    g_array_set_size(pending, pending->len - 1);
    *total_kib += pss_kib(pid);
    ++*processes;
    for (guint i = 0; i < pids->len; ++i) {
      if (g_array_index(parents, pid_t, i) == pid) {
        g_array_append_val(pending, g_array_index(pids, pid_t, i));
      }
    }
  }
  g_array_free(pending, TRUE);
  g_array_free(pids, TRUE);
  g_array_free(parents, TRUE);
}

static void finish(int status) {
  fflush(NULL);
  exit_status = status;
  if (window != NULL) {
    GtkWidget *w = window;
    window = NULL;
    gtk_widget_destroy(w);  // quits the main loop
  }
}

static void fail(const char *message) {
  fprintf(stderr, "floor: %s\n", message);
  finish(1);
}

static void serve_page(WebKitURISchemeRequest *request, gpointer data) {
  (void)data;
  GInputStream *stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, NULL);
  webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
  g_object_unref(stream);
}

static void on_painted(WebKitUserContentManager *manager, WebKitJavascriptResult *result,
                       gpointer data) {
  (void)manager;
  (void)data;
  if (window == NULL) return;
  JSCValue *value = webkit_javascript_result_get_js_value(result);
  const double started = process_start_epoch_ms();
  if (!jsc_value_is_number(value) || started < 0) {
    fail("could not read the paint time");
    return;
  }
  printf("floor: painted after %.0f ms\n", jsc_value_to_double(value) - started);
  long kib = 0;
  int processes = 0;
  tree_memory(getpid(), &kib, &processes);
  printf("floor: memory %.1f MiB (PSS) in %d processes\n", (double)kib / 1024.0, processes);
  finish(0);
}

static gboolean on_load_failed(WebKitWebView *view, WebKitLoadEvent event, gchar *uri,
                               GError *error, gpointer data) {
  (void)view;
  (void)event;
  (void)uri;
  (void)data;
  fprintf(stderr, "floor: the page did not load: %s\n", error->message);
  finish(1);
  return TRUE;
}

static void on_web_process_gone(WebKitWebView *view, WebKitWebProcessTerminationReason reason,
                                gpointer data) {
  (void)view;
  (void)reason;
  (void)data;
  fail("the web process ended");
}

static gboolean on_timeout(gpointer data) {
  (void)data;
  fail("timed out waiting for the page to paint");
  return G_SOURCE_REMOVE;
}

int main(int argc, char **argv) {
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "floor: cannot open a window (no display)\n");
    return 1;
  }
  WebKitWebContext *context = webkit_web_context_new();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "floor");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "floor");
  webkit_web_context_register_uri_scheme(context, "floor", serve_page, NULL, NULL);

  WebKitUserContentManager *content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::floor", G_CALLBACK(on_painted), NULL);
  webkit_user_content_manager_register_script_message_handler(content, "floor");

  WebKitWebView *view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, NULL));
  g_object_unref(content);
  g_object_unref(context);
  const char *compositing = getenv("VORLENT_GPU_COMPOSITING");
  if (compositing == NULL || strcmp(compositing, "1") != 0) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), NULL);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_gone), NULL);

  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_timeout_add_seconds(kTimeoutSeconds, on_timeout, NULL);

  webkit_web_view_load_uri(view, "floor://page/");
  gtk_widget_show_all(window);
  gtk_main();
  return exit_status;
}
