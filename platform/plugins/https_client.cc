/*
 * Performs HTTPS GETs with libcurl for two callers: fetch_text collects the body in memory, and
 * download_file streams it to a file with progress callbacks. Both go through transfer, which
 * configures a fresh easy handle and hands each received piece to a sink. A sink returning false
 * makes curl stop with a write error. transfer then asks the caller's abort_reason for the error
 * to return in place of curl's. Size limits live in the sinks, so an oversized body is cut off as
 * it arrives, and errors carry the updater's failure codes.
 */
#include "platform/plugins/https_client.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/plugins/update_failure.h"

namespace niral::plugins {
namespace {

struct CurlCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool curl_ready() {
  static std::once_flag once;
  static bool ready = false;
  // call_once runs curl_global_init a single time even when first calls race; a failed init is
  // remembered, and every later transfer fails at once.
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

// What a transfer does with each piece; returning false aborts it.
using PieceSink = std::function<bool(const char* data, size_t size)>;

size_t on_piece(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<PieceSink*>(user);
  // Returning a count other than size * count, here 0, makes curl abort the transfer with
  // CURLE_WRITE_ERROR.
  return (*sink)(data, size * count) ? size * count : 0;
}

// Why the sink stopped a transfer, when it did.
using AbortReason = std::function<std::optional<platform::Error>()>;

platform::Error library_failure() {
  return update_error(update_failure::kInternal, "the HTTPS library failed to start");
}

platform::Error cannot_write(const std::filesystem::path& destination) {
  return update_error(update_failure::kDownload, "cannot write " + destination.string());
}

platform::Error larger_than(const std::string& what, uint64_t max_bytes) {
  return update_error(update_failure::kTooLarge,
                      what + " is larger than " + std::to_string(max_bytes) + " bytes");
}

// handle_out exposes the live handle only during perform, so a sink can query response info, and
// it is reset to null before returning. after_success runs only when the transfer completed, while
// the handle still exists.
platform::Result<void> transfer(const std::string& url, const HttpsOptions& options, PieceSink sink,
                                CURL** handle_out = nullptr, const AbortReason& abort_reason = {},
                                const std::function<void()>& after_success = {}) {
  if (!curl_ready()) return library_failure();
  CurlHandle handle(curl_easy_init());
  if (!handle) return library_failure();
  CURL* curl = handle.get();
  if (handle_out) *handle_out = curl;
  // curl writes its detailed failure text here; starting empty lets the code below tell whether it
  // did.
  char error_text[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  // Both the first request and every redirect are restricted to https, so a redirect to plain http
  // fails instead of being followed.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // An HTTP status of 400 or more becomes a transfer error carrying the status, instead of a
  // successful download of the error page.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  // Keeps curl from installing process-wide signal handlers for its timeouts.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
  // A transfer slower than 1 byte/s for 60 s is taken as stalled.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  if (!options.user_agent.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERAGENT, options.user_agent.c_str());
  }
  if (options.ca_bundle) curl_easy_setopt(curl, CURLOPT_CAINFO, options.ca_bundle->c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_piece);
  // sink is a parameter of transfer, so the pointer given to curl stays valid through
  // curl_easy_perform.
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

  const CURLcode code = curl_easy_perform(curl);
  // This is how download_file announces an empty body, which never reaches the sink.
  if (code == CURLE_OK && after_success) after_success();
  if (handle_out) *handle_out = nullptr;
  if (code == CURLE_OK) return {};
  // A write error with an abort_reason may have come from a sink; when the reason gives nothing,
  // curl's own message is used.
  if (code == CURLE_WRITE_ERROR && abort_reason) {
    if (auto reason = abort_reason()) return *reason;
  }
  const std::string detail = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
  return update_error(update_failure::kDownload, "cannot fetch " + url + ": " + detail);
}

}  // namespace

platform::Result<std::string> fetch_text(const std::string& url, const HttpsOptions& options,
                                         size_t max_bytes) {
  std::string body;
  bool too_large = false;
  auto result = transfer(
      url, options,
      [&](const char* data, size_t size) {
        // Checked before appending, so the body never passes max_bytes: with a limit of 1000 and
        // 900 bytes held, a 200-byte piece is refused and the body stays at 900.
        if (body.size() + size > max_bytes) {
          too_large = true;
          return false;
        }
        body.append(data, size);
        return true;
      },
      nullptr,
      [&]() -> std::optional<platform::Error> {
        if (!too_large) return std::nullopt;
        return larger_than("the answer from " + url, max_bytes);
      });
  if (!result) return result.error();
  return body;
}

platform::Result<void> download_file(const std::string& url, const HttpsOptions& options,
                                     const std::filesystem::path& destination,
                                     const DownloadProgress& progress, uint64_t max_bytes) {
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(destination.c_str(), "wb"));
  if (!file) return cannot_write(destination);
  bool announced = false;
  bool write_failed = false;
  bool too_large = false;
  uint64_t written = 0;
  CURL* curl = nullptr;
  // announce runs at most once, on the first piece or after success for an empty body. It reads
  // the Content-Length curl has seen, where -1 means the server gave none. A declared length above
  // max_bytes sets too_large, so the first piece is refused before anything is written.
  const auto announce = [&] {
    if (announced) return;
    announced = true;
    curl_off_t length = -1;
    if (curl) curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0 && static_cast<uint64_t>(length) > max_bytes) too_large = true;
    if (progress.started) {
      progress.started(length >= 0 ? std::optional<uint64_t>(length) : std::nullopt);
    }
  };
  auto result = transfer(
      url, options,
      [&](const char* data, size_t size) {
        announce();
        // With a limit of 100000, pieces are accepted until written plus the next piece would
        // exceed it, so the file never holds more than the limit.
        if (too_large || written + size > max_bytes) {
          too_large = true;
          return false;
        }
        written += size;
        if (std::fwrite(data, 1, size, file.get()) != size) {
          write_failed = true;
          return false;
        }
        if (progress.chunk) progress.chunk(size);
        return true;
      },
      &curl,
      [&]() -> std::optional<platform::Error> {
        if (too_large) return larger_than(url, max_bytes);
        if (write_failed) return cannot_write(destination);
        return std::nullopt;
      },
      announce);
  if (!result) return result;
  // The explicit flush and close catch errors that buffered fwrite calls did not report. release
  // gives the FILE to fclose so the deleter does not close it again.
  if (std::fflush(file.get()) != 0 || std::fclose(file.release()) != 0) {
    return cannot_write(destination);
  }
  return {};
}

}  // namespace niral::plugins
