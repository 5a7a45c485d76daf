// The start-up benchmark's baseline: a bare WebKitGTK window of the main
// window's size on a one-line page, with website data in its own folder as
// the program keeps it. Appends one JSON line to the file named by
// NIRAL_TEST_REPORT when the page has finished loading (with the time its
// navigation began, as the page saw it), then runs until it is terminated.
// Not part of the program.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kWidth = 1440;
constexpr int kHeight = 900;

void report_loaded(gint64 loaded_at, double navigation_at) {
  const char* path = std::getenv("NIRAL_TEST_REPORT");
  if (path == nullptr || *path == '\0') return;
  const std::string line = R"({"event":"loaded","pid":)" + std::to_string(::getpid()) +
                           R"(,"at":)" + std::to_string(loaded_at) + R"(,"navigationAt":)" +
                           std::to_string(static_cast<gint64>(navigation_at)) + "}\n";
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

void on_time_origin(GObject* view, GAsyncResult* result, gpointer loaded_at) {
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  report_loaded(GPOINTER_TO_SIZE(loaded_at), value ? jsc_value_to_double(value) : 0);
  if (value) g_object_unref(value);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  const gint64 loaded_at = g_get_real_time() / 1000;
  webkit_web_view_evaluate_javascript(view, "performance.timeOrigin", -1, nullptr, nullptr, nullptr,
                                      on_time_origin, GSIZE_TO_POINTER(loaded_at));
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const std::string base = std::string(data_home ? data_home : g_get_tmp_dir()) + "/bare-window";
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", (base + "/data").c_str(),
                                      "base-cache-directory", (base + "/cache").c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare window");
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  g_object_unref(context);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<p>bare window</p>", "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return EXIT_SUCCESS;
}
