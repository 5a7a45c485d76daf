/*
 * Runs the updater's four commands: check fetches a manifest, vets it and records it as a numbered
 * offer; download fetches the archive for an offer and verifies it; install unpacks the archive,
 * swaps it into place and relaunches; download_and_install does all of these in one call. Offers
 * live in pending_, keyed by the rid handed to the page. busy_ marks rids whose download or
 * install is under way, and this file touches both only while holding mutex_. A relaunch that
 * succeeds ends the process; when it fails, the previous installation is swapped back. The new
 * process confirms its start over a pipe whose descriptor it finds in an environment variable, and
 * confirm_update_start reads that variable.
 */
#include "platform/plugins/updater_plugin.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/app.h"
#include "platform/app_paths.h"
#include "platform/plugins/update_failure.h"
#include "platform/plugins/update_install.h"
#include "platform/plugins/version.h"
#include "platform/spawn.h"

extern char** environ;

namespace niral::plugins {
namespace fs = std::filesystem;

namespace {

// The cap passed to fetch_text for the manifest body: 1 << 20 bytes, or 1 MiB.
constexpr size_t kManifestLimit = 1 << 20;
// The number of offers check keeps in pending_ before it drops idle ones; busy offers can push the
// table past this.
constexpr size_t kKeptOffers = 8;

// The exact bytes a new version writes once it runs: confirm_update_start writes them, and
// start_and_confirm accepts nothing else.
constexpr const char* kReadyLine = "listo\n";

// Starts the new version in a session of its own with a pipe on the
// descriptor its environment names, and waits until it writes its
// confirmation there. A version that exits first, or stays silent past the
// limit, is stopped.
platform::Result<void> start_and_confirm(const fs::path& executable) {
  // The new version gets this process's own arguments; when there are none, the executable path
  // stands in as the only argument.
  std::vector<std::string> arguments = platform::process_arguments();
  if (arguments.empty()) arguments.push_back(executable.string());
  int ends[2];
  // O_CLOEXEC keeps both ends out of unrelated children; only the write end is handed on, through
  // passed_descriptors.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return platform::make_error("cannot start the new version: " +
                                std::generic_category().message(errno));
  }
  // The environment tells the child to write to kFirstPassedDescriptor; own_session gives it its
  // own group so that kill(-pid) below reaches its children as well.
  const auto started = platform::spawn_process({
      .program = executable,
      .arguments = std::move(arguments),
      .environment = platform::environment_with(environ, kUpdateReadyVariable,
                                                std::to_string(platform::kFirstPassedDescriptor)),
      .passed_descriptors = {ends[1]},
      .own_session = true,
  });
  ::close(ends[1]);
  // The parent's write end is closed before this point, so once the child side drops its copy,
  // read returns 0 instead of waiting out the deadline.
  if (!started) {
    ::close(ends[0]);
    return platform::make_error("the new version cannot be started: " + started.error().message);
  }
  const pid_t pid = *started;

  // Holds the bytes read so far; the loop stops at the first newline, at end of file, or at the
  // deadline.
  std::string heard;
  const auto deadline = std::chrono::steady_clock::now() + kNewVersionStartLimit;
  while (heard.find('\n') == std::string::npos) {
    // The milliseconds left are recomputed on each pass, so a poll that wakes early waits only for
    // the remainder.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    pollfd ready{.fd = ends[0], .events = POLLIN, .revents = 0};
    // A timeout or an interrupted poll goes round again, and the remaining-time check then ends
    // the loop once the deadline has passed.
    if (::poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    // Reads at most 16 bytes at a time; a reply split over several reads simply accumulates in
    // heard.
    char buffer[16];
    const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
    if (got <= 0) break;  // it exited, or closed the pipe without a word
    heard.append(buffer, static_cast<size_t>(got));
  }
  ::close(ends[0]);
  // Only the exact line counts: text before the newline, extra bytes after it, or an empty reply
  // all lead to the kill below.
  if (heard == kReadyLine) return {};
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // By this point the group and the process have both been sent SIGKILL and the child has been
  // reaped, so no zombie is left behind.
  return platform::make_error("the new version did not start");
}

// A missing rid, or a value that is not an integer (a string, or 1.5), becomes an internal failure
// that names the command.
platform::Result<long> rid_arg(const platform::CommandCall& call) {
  const auto found = call.args.find("rid");
  if (found == call.args.end() || !found->is_number_integer()) {
    return update_error(update_failure::kInternal,
                        call.command + ": the argument rid must be a whole number");
  }
  return found->get<long>();
}

platform::Error already_installing() {
  return update_error(update_failure::kInProgress, "this update is already being installed");
}

// The page words a failure from its code; the English detail goes to the log.
platform::CommandResult logged(const char* what, platform::CommandResult result) {
  // Returns the result unchanged; only a failure is printed, with its code and message.
  if (!result) {
    std::fprintf(stderr, "niral: %s failed (%s): %s\n", what, result.error().code.c_str(),
                 result.error().message.c_str());
  }
  return result;
}

}  // namespace

// Runs in the new version. The variable's value is taken as a descriptor number and the variable
// is removed, so later children of this process do not see the handshake.
void confirm_update_start() {
  const char* value = std::getenv(kUpdateReadyVariable);
  if (value == nullptr) return;
  // atoi gives 0 for text that is not a number, and the check below turns that away along with
  // descriptors 1 and 2.
  const int fd = std::atoi(value);
  ::unsetenv(kUpdateReadyVariable);
  if (fd < 3) return;
  (void)!::write(fd, kReadyLine, std::strlen(kReadyLine));
  ::close(fd);
}

// When no relaunch is given, start_and_confirm is used, so install_archive can always call
// options_.relaunch.
UpdaterPlugin::UpdaterPlugin(UpdaterOptions options) : options_(std::move(options)) {
  if (!options_.relaunch) options_.relaunch = start_and_confirm;
}

platform::Result<void> UpdaterPlugin::init(platform::App& app) {
  // No download can be running yet: whatever is there was cut short by an
  // earlier run and would only take up space.
  std::error_code ignored;
  fs::remove_all(app.app_data_dir() / "updates", ignored);

  // Each settings problem is stored in settings_error_ while init still returns success, so the
  // app starts and later commands fail with settings_failure.
  const nlohmann::json& plugins = app.context().config.plugins;
  const auto settings = plugins.find("updater");
  if (settings == plugins.end() || !settings->is_object()) {
    settings_error_ = "the updater is not configured";
    return {};
  }
  if (const auto endpoints = settings->find("endpoints");
      endpoints != settings->end() && endpoints->is_array()) {
    // Entries that are not strings are skipped; the rest keep their order, which is the order
    // check tries them in.
    for (const auto& endpoint : *endpoints) {
      if (endpoint.is_string()) endpoints_.push_back(endpoint.get<std::string>());
    }
  }
  // An override replaces the configured list entirely rather than adding to it.
  if (!options_.endpoints_override.empty()) endpoints_ = options_.endpoints_override;
  // Parsing goes on after this, so a later missing or bad key overwrites this message; the last
  // problem found is the one reported.
  if (endpoints_.empty()) settings_error_ = "the updater has no endpoint";
  const auto pubkey = settings->find("pubkey");
  if (pubkey == settings->end() || !pubkey->is_string()) {
    settings_error_ = "the updater has no public key";
    return {};
  }
  auto key = parse_updater_public_key(pubkey->get<std::string>());
  if (!key) {
    settings_error_ = key.error().message;
    return {};
  }
  // public_key_ is set only when the key parses; an empty endpoint list can still leave
  // settings_error_ set alongside it.
  public_key_ = *key;
  return {};
}

platform::CommandResult UpdaterPlugin::check(const platform::CommandCall& call) {
  // Endpoints are tried in order, and the first one that yields a parsable manifest decides the
  // answer.
  if (!settings_error_.empty()) return settings_failure();
  const std::string& current_text = call.app.context().config.version;
  auto current = Version::parse(current_text);
  if (!current) return update_error(update_failure::kInternal, current.error().message);

  // Each failing endpoint replaces this error, so the caller sees the last endpoint's failure.
  platform::Error last_error = update_error(update_failure::kDownload, "no endpoint answered");
  for (const auto& endpoint : endpoints_) {
    auto text = fetch_text(endpoint, options_.https, kManifestLimit);
    if (!text) {
      last_error = text.error();
      continue;
    }
    auto manifest = parse_update_manifest(*text, update_target());
    if (!manifest) {
      last_error = manifest.error();
      continue;
    }
    // A manifest that is not newer ends the search with null instead of trying other endpoints;
    // for example, an offered 0.2.1 against a running 0.2.1 answers null.
    if (!is_newer(manifest->version, *current)) return nlohmann::json(nullptr);
    // An offer that cannot be installed is not made: the page would ask the
    // user and back up the data for nothing.
    if (auto offerable = signed_offer(*manifest); !offerable) {
      std::fprintf(stderr, "niral: no update offered: %s\n", offerable.error().message.c_str());
      return nlohmann::json(nullptr);
    }
    std::lock_guard lock(mutex_);
    // Two callers may check at once (the page's own timer and a user's
    // request): an offer stays valid for whoever holds it, and only the
    // oldest idle ones give way so the table stays small.
    while (pending_.size() >= kKeptOffers) {
      const auto idle = std::find_if(pending_.begin(), pending_.end(), [&](const auto& entry) {
        return !busy_.contains(entry.first);
      });
      if (idle == pending_.end()) break;
      pending_.erase(idle);
    }
    // rids only grow, so a rid whose offer was evicted or finished is not handed out again, and
    // calls that use it get kNoLongerOffered.
    const long rid = next_rid_++;
    auto answer = pending_update_json(*manifest, current_text, rid);
    // The archive stays empty until download stores the verified path.
    pending_.emplace(rid, Pending{std::move(*manifest), std::nullopt});
    return answer;
  }
  return last_error;
}

platform::Error UpdaterPlugin::settings_failure() const {
  return update_error(update_failure::kInternal, settings_error_);
}

platform::Result<void> UpdaterPlugin::signed_offer(const UpdateManifest& manifest) const {
  if (!public_key_) return settings_failure();
  auto signature = parse_manifest_signature(manifest.signature);
  if (!signature) return signature.error();
  // The manifest is not signed; the version in the signature's trusted
  // comment is, and the archive's signature is bound to that comment.
  if (auto trusted = verify_minisign_comment(*public_key_, *signature); !trusted) {
    return trusted.error();
  }
  // The version is taken from the verified comment, not from manifest.version, so check_offer can
  // hold the manifest to it.
  auto signed_version = signed_update_version(signature->trusted_comment);
  if (!signed_version) return signed_version.error();
  return check_offer(manifest, *signed_version);
}

// On success the rid has been added to busy_, and the caller must erase it afterwards, as download
// and download_and_install do; the manifest is copied out so the work can go on without the lock.
platform::Result<std::pair<long, UpdateManifest>> UpdaterPlugin::pending_of(
    const platform::CommandCall& call) {
  auto rid = rid_arg(call);
  if (!rid) return rid.error();
  std::lock_guard lock(mutex_);
  const auto found = pending_.find(*rid);
  if (found == pending_.end()) {
    return update_error(update_failure::kNoLongerOffered,
                        "this update is no longer offered; check for updates again");
  }
  // A second call for the same rid while the first is still running fails here instead of
  // downloading twice.
  if (busy_.contains(*rid)) return already_installing();
  busy_.insert(*rid);
  return std::pair{*rid, found->second.manifest};
}

platform::Result<fs::path> UpdaterPlugin::download_verified(const platform::CommandCall& call,
                                                            long rid,
                                                            const UpdateManifest& manifest) {
  if (!public_key_) return settings_failure();
  auto channel = call.channel("onEvent");
  if (!channel) return update_error(update_failure::kInternal, channel.error().message);
  auto signature = parse_manifest_signature(manifest.signature);
  if (!signature) return signature.error();
  // Refused before anything is fetched when the manifest says it is too big.
  auto limit = update_download_limit(manifest);
  if (!limit) return limit.error();

  // This is the folder that init empties at start-up, so an archive left behind by an interrupted
  // run is removed on the next start.
  const fs::path folder = call.app.app_data_dir() / "updates";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    return update_error(update_failure::kDownload,
                        "cannot create " + folder.string() + ": " + error.message());
  }
  // The rid in the name keeps two offers of the same version from writing the same file, e.g.
  // update-1.2.0-3.tar.gz and update-1.2.0-4.tar.gz.
  const fs::path archive =
      folder / ("update-" + manifest.version_text + "-" + std::to_string(rid) + ".tar.gz");
  // Removes an archive that failed to download or to verify; errors from the removal are ignored.
  const auto discard = [&] {
    std::error_code ignored;
    fs::remove(archive, ignored);
  };

  // The callbacks forward progress to the page: Started, with contentLength when the size is
  // known, then one Progress for each chunk.
  auto downloaded = download_file(
      manifest.url, options_.https, archive,
      DownloadProgress{
          .started =
              [&](std::optional<uint64_t> length) {
                nlohmann::json data = nlohmann::json::object();
                if (length) data["contentLength"] = *length;
                channel->send({{"event", "Started"}, {"data", data}});
              },
          .chunk =
              [&](size_t length) {
                channel->send({{"event", "Progress"}, {"data", {{"chunkLength", length}}}});
              },
      },
      *limit);
  if (!downloaded) {
    discard();
    return downloaded.error();
  }
  channel->send({{"event", "Finished"}});
  // The signature is checked on the whole file only after Finished was sent, so the page can see
  // Finished for an archive that is then rejected.
  if (auto verified = verify_minisign_file(*public_key_, *signature, archive); !verified) {
    discard();
    return verified.error();
  }
  return archive;
}

platform::Result<void> UpdaterPlugin::install_archive(platform::App& app, const fs::path& archive) {
  // Where the program started from: after an earlier update in this run
  // the kernel's own link names the old, moved or deleted file.
  const fs::path executable = app.executable();
  if (executable.empty()) {
    return update_error(update_failure::kInstall, "cannot find the program's own path");
  }
  const fs::path install_dir = executable.parent_path();
  // Unpacking is given the install folder and the executable's file name; the archive is removed
  // afterwards whether unpacking worked or not.
  auto staging = unpack_update(archive, install_dir, executable.filename().string());
  std::error_code ignored;
  fs::remove(archive, ignored);
  if (!staging) return staging.error();
  // previous is where the replaced installation went; if the swap fails, the staged copy is
  // deleted and the error returned.
  auto previous = swap_installation(*staging, install_dir);
  if (!previous) {
    fs::remove_all(*staging, ignored);
    return previous.error();
  }
  // The new version is in place; the backend must be gone before it starts,
  // so it finds the port free and starts its own.
  if (options_.before_exit) options_.before_exit(app);
  // Starts the executable of the same file name inside the swapped folder.
  auto started = options_.relaunch(install_dir / executable.filename());
  if (started) {
    // The old installation is deleted and stdio flushed, because _Exit skips atexit handlers and
    // buffer flushing.
    fs::remove_all(*previous, ignored);
    std::fflush(nullptr);
    std::_Exit(0);
  }
  // The new version does not run: the old one goes back in place and runs on.
  auto failed = swap_installation(*previous, install_dir);
  if (failed) fs::remove_all(*failed, ignored);
  // after_failed_start runs whether or not the swap back worked.
  if (options_.after_failed_start) options_.after_failed_start(app);
  if (!failed) {
    return update_error(update_failure::kInstall,
                        started.error().message + "; the previous version could not be put back: " +
                            failed.error().message);
  }
  return update_error(update_failure::kInstall,
                      started.error().message + "; the previous version stays");
}

// After pending_of succeeds, rid leaves busy_ on every path; the offer is kept even when the
// download fails, so it can be retried.
platform::CommandResult UpdaterPlugin::download(const platform::CommandCall& call) {
  auto pending = pending_of(call);
  if (!pending) return pending.error();
  const long rid = pending->first;
  auto archive = download_verified(call, rid, pending->second);
  std::lock_guard lock(mutex_);
  busy_.erase(rid);
  if (!archive) return archive.error();
  // Storing the path is what lets install accept this offer.
  if (auto found = pending_.find(rid); found != pending_.end()) found->second.archive = *archive;
  return nlohmann::json(nullptr);
}

// Requires an offer that download has stored an archive for; the rid is claimed under the lock,
// the install runs without the lock, and the offer is dropped whatever the outcome.
platform::CommandResult UpdaterPlugin::install(const platform::CommandCall& call) {
  auto rid = rid_arg(call);
  if (!rid) return rid.error();
  std::optional<fs::path> archive;
  {
    std::lock_guard lock(mutex_);
    const auto found = pending_.find(*rid);
    if (found == pending_.end() || !found->second.archive) {
      return update_error(update_failure::kNoLongerOffered, "this update has not been downloaded");
    }
    if (busy_.contains(*rid)) return already_installing();
    archive = found->second.archive;
    busy_.insert(*rid);
  }
  auto installed = install_archive(call.app, *archive);
  std::lock_guard lock(mutex_);
  busy_.erase(*rid);
  // Dropped even after a failure, since install_archive removes the archive file once it has found
  // the executable.
  pending_.erase(*rid);
  if (!installed) return installed.error();
  return nlohmann::json(nullptr);
}

// Unlike download, a failure at either stage drops the offer, so trying again needs a new check.
platform::CommandResult UpdaterPlugin::download_and_install(const platform::CommandCall& call) {
  auto pending = pending_of(call);
  if (!pending) return pending.error();
  const long rid = pending->first;
  auto archive = download_verified(call, rid, pending->second);
  platform::Result<void> installed =
      archive ? install_archive(call.app, *archive) : platform::Result<void>(archive.error());
  std::lock_guard lock(mutex_);
  busy_.erase(rid);
  pending_.erase(rid);
  if (!installed) return installed.error();
  return nlohmann::json(nullptr);
}

// Each command runs with CommandThread::Worker and goes through logged, which prints failures to
// standard error.
std::vector<platform::Command> UpdaterPlugin::commands() {
  const auto worker = platform::CommandThread::Worker;
  return {
      {.name = "check",
       .thread = worker,
       .run = [this](const auto& call) { return logged("the update check", check(call)); }},
      {.name = "download",
       .thread = worker,
       .run = [this](const auto& call) { return logged("the update", download(call)); }},
      {.name = "install",
       .thread = worker,
       .run = [this](const auto& call) { return logged("the update", install(call)); }},
      {.name = "download_and_install",
       .thread = worker,
       .run =
           [this](const auto& call) { return logged("the update", download_and_install(call)); }},
  };
}

}  // namespace niral::plugins
