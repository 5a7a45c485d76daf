// Updates: "check", "download", "install" and "download_and_install".
//
// `check` fetches the release manifest from the configured endpoints over
// HTTPS and offers the update only when its version is strictly newer than
// the running one, the signature's trusted comment vouches for that same
// version ("niral <version>") and its declared size is within the limit;
// an offer refused for another reason than its version is told on standard
// error. Downloads stream "Started", "Progress" and "Finished"
// events to the page's channel; the archive's minisign signature is checked
// against the configured public key before anything is unpacked. Installing
// unpacks the archive beside the installation, swaps the folders, runs the
// pre-exit step (the backend stop) and starts the new version. Once the new
// version says that it runs (confirm_update_start), this process ends at once
// with exit code 0, so no Exit event follows. A new version that does not get
// that far is stopped, the old installation is put back, the step after a
// failed start runs (the backend starts again) and the install call fails:
// the program the user had goes on running.
//
// Every failure carries a code from update_failure.h, and is written to
// standard error with it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/plugin.h"
#include "platform/plugins/https_client.h"
#include "platform/plugins/minisign.h"
#include "platform/plugins/update_manifest.h"

namespace niral::plugins {

// How long a new version may take to say that it runs.
inline constexpr std::chrono::seconds kNewVersionStartLimit{60};
// The environment variable that names the descriptor a new version writes
// its confirmation to.
inline constexpr const char* kUpdateReadyVariable = "NIRAL_UPDATE_READY_FD";

// Called by the new version once its window is up: tells the version that
// installed it to end. Nothing when this start was not an update's.
void confirm_update_start();

struct UpdaterOptions {
  // Runs on the updater's worker thread right before the new version starts.
  std::function<void(platform::App&)> before_exit;
  // Runs on the updater's worker thread when the new version did not start
  // and the old installation is back in place.
  std::function<void(platform::App&)> after_failed_start;
  // Starts the new version and waits until it says that it runs; an error
  // when it did not. The default starts the installed executable with this
  // process's arguments and waits at most kNewVersionStartLimit.
  std::function<platform::Result<void>(const std::filesystem::path& executable)> relaunch;
  // Test builds only: another authority and endpoint (see updater_test_hooks.h).
  HttpsOptions https;
  std::vector<std::string> endpoints_override;
};

class UpdaterPlugin final : public platform::Plugin {
 public:
  explicit UpdaterPlugin(UpdaterOptions options = {});
  std::string name() const override { return "updater"; }
  std::vector<platform::Command> commands() override;
  platform::Result<void> init(platform::App& app) override;

 private:
  struct Pending {
    UpdateManifest manifest;
    std::optional<std::filesystem::path> archive;  // downloaded and verified
  };

  platform::CommandResult check(const platform::CommandCall& call);
  platform::CommandResult download(const platform::CommandCall& call);
  platform::CommandResult install(const platform::CommandCall& call);
  platform::CommandResult download_and_install(const platform::CommandCall& call);

  // The updater cannot work with the settings it read at start-up.
  platform::Error settings_failure() const;
  // Whether `manifest` may be offered: its signature's trusted comment,
  // checked with the public key, names the manifest's version, and its
  // declared size is within the limit.
  platform::Result<void> signed_offer(const UpdateManifest& manifest) const;
  platform::Result<std::filesystem::path> download_verified(const platform::CommandCall& call,
                                                            long rid,
                                                            const UpdateManifest& manifest);
  platform::Result<void> install_archive(platform::App& app, const std::filesystem::path& archive);
  platform::Result<std::pair<long, UpdateManifest>> pending_of(const platform::CommandCall& call);

  UpdaterOptions options_;
  // Settings read at start-up; a bad setting fails the commands, never the start.
  std::vector<std::string> endpoints_;
  std::optional<MinisignPublicKey> public_key_;
  std::string settings_error_;

  std::mutex mutex_;
  long next_rid_ = 1;
  std::map<long, Pending> pending_;
  std::set<long> busy_;
};

}  // namespace niral::plugins
