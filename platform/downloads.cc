/*
 * Handles downloads started in a context's webviews by chaining three per-download signal handlers
 * that share state only through data keys on the download object. "decide-destination" reserves a
 * path in the download folder, records it, and points WebKit at its file URI; if it cannot, it
 * stores a Refusal and cancels. "failed" marks the download, removes the reserved file, and
 * reports a code, folder and message to the page and standard error. "finished" reports the saved
 * path unless that mark is set.
 */
#include "platform/downloads.h"

#include <glib.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "platform/bridge_protocol.h"
#include "platform/download_path.h"
#include "platform/gobject_ptr.h"

namespace niral::platform {
namespace {

namespace fs = std::filesystem;

// On a download: the file made for it (removed should it fail), why the
// shell itself stopped it, and that it failed (its "finished" that follows
// says nothing).
constexpr const char* kReservedFile = "niral-download-file";
constexpr const char* kRefusal = "niral-download-refusal";
constexpr const char* kFailedMark = "niral-download-failed";

// The cause and the folder tried, kept on the download until on_failed copies them into the page's
// message.
struct Refusal {
  Error error;
  fs::path folder;
};

// Tells the page of `webview` what became of its download.
void tell_page(WebKitWebView* webview, const nlohmann::json& outcome) {
  // Without a webview there is no page to tell; a failure still reaches standard error through
  // on_failed.
  if (webview == nullptr) return;
  const std::string script = event_delivery_script("download", outcome);
  webkit_web_view_evaluate_javascript(webview, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Stops a download the shell cannot save, noting why for "failed".
void refuse(WebKitDownload* download, Error error, const fs::path& folder) {
  // The download object owns the Refusal; the destroy notifier deletes it when the download is
  // finalized or the key is set again.
  g_object_set_data_full(G_OBJECT(download), kRefusal, new Refusal{std::move(error), folder},
                         [](gpointer data) { delete static_cast<Refusal*>(data); });
  // Cancelling makes WebKit emit "failed", where on_failed finds this Refusal and reports it
  // instead of the engine's cancellation message.
  webkit_download_cancel(download);
}

// Every path returns TRUE, so WebKit never falls back to choosing a destination of its own.
gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
  const fs::path folder = download_folder();
  // A missing suggested name is passed on as an empty one, leaving the naming to
  // reserve_download_path.
  auto reserved = reserve_download_path(folder, suggested != nullptr ? suggested : "");
  if (!reserved) {
    refuse(download, reserved.error(), folder);
    return TRUE;
  }
  // Recorded before the URI conversion, so that if the conversion fails on_failed still removes
  // the file just reserved.
  g_object_set_data_full(G_OBJECT(download), kReservedFile, g_strdup(reserved->c_str()), g_free);
  const GCharPtr uri(g_filename_to_uri(reserved->c_str(), nullptr, nullptr));
  if (!uri) {
    refuse(
        download,
        Error{"no address for " + reserved->string(), std::string(download_failure::kUnusableName)},
        folder);
    return TRUE;
  }
  // The empty file is this download's own, made for it just now.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void on_finished(WebKitDownload* download, gpointer) {
  const char* destination = webkit_download_get_destination(download);
  // A failed download is followed by "finished" too; the mark keeps that from being reported as a
  // save.
  if (destination == nullptr || g_object_get_data(G_OBJECT(download), kFailedMark) != nullptr) {
    return;
  }
  // If the URI does not convert back to a local file name, the page gets the raw URI instead.
  const GCharPtr path(g_filename_from_uri(destination, nullptr, nullptr));
  tell_page(webkit_download_get_web_view(download),
            {{"path", path ? std::string(path.get()) : std::string(destination)}});
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
  // Set first, so that the "finished" emitted after this handler stays silent.
  g_object_set_data(G_OBJECT(download), kFailedMark, GINT_TO_POINTER(1));
  // What was made for it, empty or cut short, is of no use.
  if (const auto* reserved =
          static_cast<const char*>(g_object_get_data(G_OBJECT(download), kReservedFile))) {
    std::error_code ignored;
    // The error_code overload keeps a missing or undeletable file from throwing inside a GLib
    // callback.
    fs::remove(reserved, ignored);
  }
  const auto* refusal =
      static_cast<const Refusal*>(g_object_get_data(G_OBJECT(download), kRefusal));
  // A refusal by the shell wins over the engine's error. Otherwise the engine's message is
  // reported with code kFailed and the current download folder.
  const Refusal outcome = refusal != nullptr
                              ? *refusal
                              : Refusal{Error{error != nullptr ? error->message : "unknown error",
                                              std::string(download_failure::kFailed)},
                                        download_folder()};
  std::fprintf(stderr, "niral: the download could not be saved (%s): %s\n",
               outcome.error.code.c_str(), outcome.error.message.c_str());
  tell_page(webkit_download_get_web_view(download), {{"code", outcome.error.code},
                                                     {"folder", outcome.folder.string()},
                                                     {"error", outcome.error.message}});
}

// Connected once per download as it starts; no user data is passed, because all state lives on the
// download itself.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

fs::path download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // Without an XDG download directory, files go to the home folder.
  return folder != nullptr ? fs::path(folder) : fs::path(g_get_home_dir());
}

void save_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace niral::platform
