#include "platform/downloads.h"

#include <glib.h>

#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "platform/bridge_protocol.h"
#include "platform/gobject_ptr.h"

namespace niral::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFallbackName = "descarga";
// Set on a download that failed: its "finished" that follows says nothing.
constexpr const char* kFailedMark = "niral-download-failed";

// Tells the page of `webview` what became of its download.
void tell_page(WebKitWebView* webview, const nlohmann::json& outcome) {
  if (webview == nullptr) return;
  const std::string script = event_delivery_script("download", outcome);
  webkit_web_view_evaluate_javascript(webview, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
  const fs::path folder = download_folder();
  std::error_code error;
  fs::create_directories(folder, error);
  const fs::path target = free_download_path(folder, suggested != nullptr ? suggested : "");
  const GCharPtr uri(g_filename_to_uri(target.c_str(), nullptr, nullptr));
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // Should another program take the name meanwhile, the download fails rather than overwrite it.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void on_finished(WebKitDownload* download, gpointer) {
  const char* destination = webkit_download_get_destination(download);
  if (destination == nullptr || g_object_get_data(G_OBJECT(download), kFailedMark) != nullptr) {
    return;
  }
  const GCharPtr path(g_filename_from_uri(destination, nullptr, nullptr));
  tell_page(webkit_download_get_web_view(download),
            {{"path", path ? std::string(path.get()) : std::string(destination)}});
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
  g_object_set_data(G_OBJECT(download), kFailedMark, GINT_TO_POINTER(1));
  tell_page(webkit_download_get_web_view(download),
            {{"error", error != nullptr ? error->message : "unknown error"}});
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

fs::path download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder != nullptr ? fs::path(folder) : fs::path(g_get_home_dir());
}

fs::path free_download_path(const fs::path& folder, std::string_view suggested) {
  fs::path name = fs::path(std::string(suggested)).filename();
  if (name.empty() || name == "." || name == "..") name = kFallbackName;
  const std::string stem = name.stem().string();
  const std::string extension = name.extension().string();
  fs::path candidate = folder / name;
  std::error_code error;
  for (int number = 1; fs::exists(fs::symlink_status(candidate, error)); ++number) {
    candidate = folder / (stem + " (" + std::to_string(number) + ")" + extension);
  }
  return candidate;
}

void save_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace niral::platform
