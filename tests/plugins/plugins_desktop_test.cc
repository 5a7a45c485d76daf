// The plugins in the real application on a virtual display (Xvfb, a window
// manager, a private session bus, throw-away HOME and XDG folders), driven by
// plugins_probe. Each probe run carries its own watchdog.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/plugins/test_https_server.h"
#include "tests/plugins/test_update_signer.h"
#include "tests/support/read_file.h"

namespace niral::plugins {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kProbeSeconds = 150;
// X11's LockMask, the modifier Caps Lock locks.
constexpr unsigned kCapsLockMask = 1u << 1;

using test_support::read_file;

// Creates any missing parent folders first, then replaces the file's whole contents in binary
// mode, so callers can write into fresh temporary trees without preparing them.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Wraps the text in single quotes for the shell and turns each embedded quote into the four
// characters '\'' (close, escaped quote, reopen). For example, it's becomes 'it'\''s', which the
// shell reads back as one word.
std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Result of one probe run. exit_code stays -1 when the pipe could not be opened or the process did
// not exit normally. report is null when stdout held no '{', and a discarded value when the last
// JSON line did not parse.
struct ProbeRun {
  int exit_code = -1;
  json report;
  std::string output;
  std::string errors;  // standard error: the shell's log
};

// Runs `probe mode` under the virtual-display wrapper with extra variables.
ProbeRun run_probe(const fs::path& probe, const std::string& mode,
                   const std::string& environment = "") {
  // The counter, together with the process id, gives each run its own stderr file, both across
  // repeated runs in this process and across test processes running at the same time.
  static int runs = 0;
  const fs::path errors = fs::temp_directory_path() / ("niral-probe-" + std::to_string(::getpid()) +
                                                       "-" + std::to_string(++runs) + ".err");
  // The environment text is a prefix of shell assignments, so those variables reach only the
  // wrapper command. mode is not quoted, so it must be a single shell word. stdout goes to the
  // pipe, and stderr goes to the file read afterwards.
  const std::string command = environment + " " + shell_quote(NIRAL_XVFB_RUNNER) + " " +
                              std::to_string(kProbeSeconds) + " " + shell_quote(probe.string()) +
                              " " + mode + " 2>" + shell_quote(errors.string());
  ProbeRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  // Without a pipe the run keeps exit_code -1 and an empty report, and the caller's exit-code
  // assertion fails.
  if (pipe == nullptr) return run;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  // pclose hands back the wait status, which the WIFEXITED check below decodes.
  const int status = ::pclose(pipe);
  run.errors = read_file(errors);
  fs::remove(errors);
  // A wrapper killed by a signal, for example by its own watchdog, is reported as -1 rather than
  // as an exit code.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The report is the line holding the last '{': search back from that brace to the preceding
  // newline and parse from there to the end. For output "log\n{\"a\":{\"b\":1}}\n", the last brace
  // is the inner one at index 9, the newline before it is at 3, and parsing starts at index 4.
  const size_t last = run.output.rfind('{');
  const size_t line = run.output.rfind('\n', last == std::string::npos ? 0 : last);
  if (last != std::string::npos) {
    // Passing false as the third argument makes nlohmann::json return a discarded value instead of
    // throwing, so malformed probe output fails the assertions on report contents rather than
    // aborting the test.
    run.report =
        json::parse(run.output.substr(line == std::string::npos ? 0 : line + 1), nullptr, false);
  }
  return run;
}

// The key presses go through the real X server with xdotool, Caps Lock and
// Num Lock toggled there.
TEST(PluginsDesktop, ShortcutPressReachesTheHandlerExactlyOnce) {
  const auto run = run_probe(NIRAL_PLUGINS_PROBE, "shortcut");
  // Every later check reads report, so a failed run stops here and prints everything the probe
  // wrote.
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const json& calls = run.report["calls"];
  EXPECT_EQ(calls["before"]["value"], false);
  EXPECT_EQ(calls["register"]["ok"], true) << calls["register"];
  EXPECT_EQ(calls["after"]["value"], true) << "another spelling of the same shortcut";
  EXPECT_EQ(calls["again"]["ok"], false);
  EXPECT_NE(calls["malformed"]["error"].get<std::string>().find("unknown modifier"),
            std::string::npos);
  EXPECT_EQ(calls["noHandler"]["ok"], false);

  // The checks on "taken" only mean something if another client really held the grab, so the test
  // stops when it did not.
  ASSERT_EQ(run.report["foreignGrabHeld"], true);
  EXPECT_EQ(calls["taken"]["ok"], false);
  EXPECT_NE(calls["taken"]["error"].get<std::string>().find("another program holds it"),
            std::string::npos);
  EXPECT_EQ(calls["takenRegistered"]["value"], false);

  EXPECT_EQ(calls["marked"]["ok"], true) << calls["marked"];

  // One press per step, heard once, whatever lock keys are on.
  const json& locks = run.report["locks"];
  // These are X modifier states: 0 with no lock, exactly the LockMask bit (2) with Caps Lock, and
  // any value above 2 once Num Lock adds its own bit on top.
  EXPECT_EQ(locks["plain"], 0);
  EXPECT_EQ(locks["capsLock"], kCapsLockMask) << "Caps Lock did not lock";
  EXPECT_GT(locks["capsAndNumLock"].get<unsigned>(), kCapsLockMask) << "Num Lock did not lock";
  const json& steps = run.report["steps"];
  // The counts are cumulative: each step sends one more press, so after the third step there are 3
  // marks and 3 presses, one per step, whatever lock keys were on.
  EXPECT_EQ(steps["plain"], json({{"marks", 1}, {"presses", 1}}));
  EXPECT_EQ(steps["capsLock"], json({{"marks", 2}, {"presses", 2}}));
  EXPECT_EQ(steps["capsAndNumLock"], json({{"marks", 3}, {"presses", 3}}));
  const json& pressed = run.report["pressed"];
  // Exactly three handler calls, one per step. A fourth would mean some press was heard twice.
  ASSERT_EQ(pressed["presses"].size(), 3u) << pressed;
  for (const json& press : pressed["presses"]) {
    EXPECT_EQ(press,
              json({{"shortcut", "CommandOrControl+Alt+J"}, {"id", 0}, {"state", "Pressed"}}));
  }
  EXPECT_EQ(pressed["afterUnregister"]["value"], false);
}

TEST(PluginsDesktop, StartAtLoginCreatesAndRemovesTheAutostartEntry) {
  // The space in "Mis Apps" makes the autostart Exec line need quoting, which the check on the
  // Exec line below confirms.
  const fs::path folder =
      fs::temp_directory_path() / ("niral-autostart-" + std::to_string(::getpid())) / "Mis Apps";
  fs::create_directories(folder);
  const fs::path program = folder / "plugins_probe";
  // The probe is run from this copy, so the Exec path written into the entry must name the copy's
  // path.
  fs::copy_file(NIRAL_PLUGINS_PROBE, program, fs::copy_options::overwrite_existing);
  const auto run = run_probe(program, "autostart");
  // Cleanup happens before any ASSERT, because a failing ASSERT returns from the test at once and
  // the temporary folder would otherwise stay behind.
  fs::remove_all(folder.parent_path());
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.report["first"]["before"]["value"], false);
  EXPECT_EQ(run.report["first"]["enable"]["ok"], true) << run.report["first"];
  EXPECT_EQ(run.report["first"]["enabled"]["value"], true);
  EXPECT_TRUE(run.report["entryPath"].get<std::string>().ends_with(
      "/config/autostart/do.com.velkop.niral.desktop"))
      << "the entry belongs in the throw-away XDG config folder: " << run.report["entryPath"];
  const std::string entry = run.report["entry"];
  EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nName=NIRAL by Velkop\n"), std::string::npos) << entry;
  // The program path must appear wrapped in double quotes on a line of its own.
  EXPECT_NE(entry.find("\nExec=\"" + program.string() + "\"\n"), std::string::npos) << entry;

  // Read by its meaning: hidden, switched off or for another program is off.
  for (const char* variant : {"hidden", "switchedOff", "otherProgram"}) {
    // Each variant edits the entry on disk; reading it must succeed and report the entry as off.
    EXPECT_EQ(run.report["variants"][variant], json({{"ok", true}, {"value", false}})) << variant;
  }
  EXPECT_EQ(run.report["second"]["enabled"]["value"], true) << "the entry as written is on again";
  EXPECT_EQ(run.report["second"]["disabled"]["value"], false);
  EXPECT_EQ(run.report["second"]["disableAgain"]["ok"], true) << "disabling twice is not an error";
  EXPECT_EQ(run.report["entryRemains"], false);
}

TEST(PluginsDesktop, NotificationReachesTheNotificationService) {
  const auto run = run_probe(NIRAL_PLUGINS_PROBE, "notification");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const json& calls = run.report["calls"];
  EXPECT_EQ(calls["granted"]["value"], true);
  EXPECT_EQ(calls["requested"]["value"], "granted");
  EXPECT_EQ(calls["notify"]["ok"], true) << calls["notify"];
  EXPECT_EQ(calls["noTitle"]["ok"], false);
  EXPECT_NE(calls["unsupported"]["error"].get<std::string>().find("not available"),
            std::string::npos);
  // The calls expected to fail above, such as noTitle and unsupported, must not have reached the
  // service, so only the one successful notify arrives.
  ASSERT_EQ(run.report["received"].size(), 1u) << run.report["received"];
  const json& shown = run.report["received"][0];
  EXPECT_EQ(shown["summary"], "NIRAL");
  EXPECT_EQ(shown["body"], "Así se ven los avisos.");
  EXPECT_EQ(shown["app"], "NIRAL by Velkop");
  EXPECT_EQ(shown["desktopEntry"], "do.com.velkop.niral");
}

// Notices to a service that takes them and never answers hold none of the
// threads the other desktop functions need: those answer first, and every
// notice fails by its own short timeout.
TEST(PluginsDesktop, ANotificationServiceThatNeverAnswersStallsNothingElse) {
  const auto run = run_probe(NIRAL_PLUGINS_PROBE, "notification-stall");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const json& calls = run.report["calls"];
  EXPECT_EQ(calls["autostart"], json({{"ok", true}, {"value", false}}));
  EXPECT_TRUE(calls["check"].contains("ok")) << calls["check"];
  // Six notices are sent; each must fail on its own with the same timeout message rather than
  // hang.
  ASSERT_EQ(calls["notices"].size(), 6u) << calls;
  for (const json& notice : calls["notices"]) {
    EXPECT_EQ(notice,
              json({{"ok", false},
                    {"error", "the desktop notification service did not answer within 3 s"}}));
  }
  const json settled = calls["settled"];
  // settled lists the eight calls (autostart, check, and the six notices) in the order they
  // finished. The two calls that are not notices must finish first, showing that they did not wait
  // behind the stalled notices.
  ASSERT_EQ(settled.size(), 8u) << settled;
  EXPECT_EQ(settled[0], "autostart") << settled;
  EXPECT_EQ(settled[1], "check") << settled;
}

TEST(PluginsDesktop, TheNoticesDialogTestNotifiesOnceAndOnlyPermittedWindowsMayNotify) {
  const auto run = run_probe(NIRAL_PLUGINS_PROBE, "notification-page");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const json& page = run.report["page"];
  EXPECT_EQ(page["dialog"], "Avisos del escritorio");
  EXPECT_EQ(page["permissionAtStart"], "granted")
      << "the service was on the bus from the start" << run.report;
  EXPECT_EQ(page["requested"], "granted");
  // The page runs the simulator meanwhile, whose agents may notify too; the
  // dialog's test notification must have gone out exactly once.
  json tests = json::array();
  for (const auto& shown : run.report["received"]) {
    if (shown["summary"] == "NIRAL") tests.push_back(shown);
  }
  ASSERT_EQ(tests.size(), 1u) << run.report["received"];
  EXPECT_EQ(tests[0]["app"], "NIRAL by Velkop");
  EXPECT_EQ(tests[0]["body"], "Así se ven los avisos.");
  EXPECT_EQ(tests[0]["desktopEntry"], "do.com.velkop.niral");

  EXPECT_EQ(run.report["created"]["ok"], true) << run.report["created"];
  // The report entry "tercera" is a window outside the notification permission: its notify is
  // refused by the ACL, and its permission request answers "denied".
  const json& third = run.report["tercera"];
  EXPECT_EQ(third["notify"]["error"], "Command plugin:notification|notify not allowed by ACL");
  EXPECT_EQ(third["requested"], "denied");
}

TEST(PluginsDesktop, WithoutANotificationServiceThePageIsNotGranted) {
  const auto run = run_probe(NIRAL_PLUGINS_PROBE, "notification-none");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const json& page = run.report["page"];
  EXPECT_EQ(page["dialog"], "Avisos del escritorio");
  // With no service on the bus the permission starts undecided, and asking for it turns it into
  // "denied".
  EXPECT_EQ(page["permissionAtStart"], "default");
  EXPECT_EQ(page["requested"], "denied");
  EXPECT_EQ(page["permissionAfter"], "denied");
  EXPECT_EQ(page["granted"]["value"], false);
  EXPECT_EQ(run.report["received"], json::array());
}

TEST(PluginsDesktop, TurningSoundOnRaisesNoPageError) {
  const auto run = run_probe(NIRAL_PLUGINS_PROBE, "sound");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.report["before"]["before"], "🔇");
  const json& after = run.report["after"];
  EXPECT_EQ(after["after"], "🔊") << "the pointer click did not reach the button";
  EXPECT_EQ(after["title"], "Silenciar (S)");
  EXPECT_EQ(after["audioContext"], "function") << "the webview offers no Web Audio";
  // Both sides are parsed before comparing, so key order and spacing in the stored setting do not
  // matter.
  EXPECT_EQ(json::parse(after["stored"].get<std::string>()),
            json::parse(R"({"enabled":true,"volume":0.5,"ambient":true})"));
  EXPECT_EQ(after["errors"], json::array());
}

using testing::UpdateSigner;

// Fixture that gives each update test its own /tmp tree: an installed copy of the probe with an
// old backend, a signed release archive, and an HTTPS server that serves the archive and a
// manifest and logs requests to requests.log.
class UpdateDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/niral-update-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the created folder's name.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    certificates_ = testing::make_test_certificates(root_);
    ASSERT_TRUE(certificates_.error.empty()) << certificates_.error;

    // The installed program: a copy of the probe in a folder of its own.
    install_ = root_ / "install";
    fs::create_directories(install_);
    fs::copy_file(NIRAL_PLUGINS_PROBE, install_ / "plugins_probe");
    write_file(install_ / "server" / "src" / "index.mjs", "old backend");

    // The new version's program says that it ran, and whether the pre-exit
    // step had run before it, then confirms its start as the shell does once
    // its window is up.
    pack_release(
        "echo \"new version $order $*\" > \"$NIRAL_TEST_MARKER\"\n"
        "echo listo >&\"$NIRAL_UPDATE_READY_FD\"\n");

    server_ = std::make_unique<testing::TestHttpsServer>(certificates_.server_certificate,
                                                         certificates_.server_key, served_,
                                                         root_ / "requests.log");
    ASSERT_GT(server_->port(), 0) << "the test HTTPS server did not start";
  }

  void TearDown() override {
    // The server is stopped before its folder and request log are removed.
    server_.reset();
    fs::remove_all(root_);
  }

  // The update archive: a new program running `body` after it has found out
  // whether the pre-exit step ran ($order), and a new backend.
  void pack_release(const std::string& body) {
    const fs::path release = root_ / "release";
    // The earlier release is removed first, so a repacked archive holds only the files written
    // here.
    fs::remove_all(release);
    // The new program decides $order by whether the before-exit marker file exists in
    // XDG_DATA_HOME at the moment it starts.
    write_file(release / "plugins_probe",
               "#!/bin/sh\n"
               "if [ -f \"$XDG_DATA_HOME/do.com.velkop.niral/before-exit-ran\" ]; then "
               "order=after-stop; else order=before-stop; fi\n" +
                   body);
    // Setting owner_all replaces the script's permissions with read, write and execute for the
    // owner, which the installed program needs in order to be run.
    fs::permissions(release / "plugins_probe", fs::perms::owner_all);
    write_file(release / "server" / "src" / "index.mjs", "new backend");
    served_ = root_ / "served";
    fs::create_directories(served_);
    // Archiving with -C and "." stores paths relative to the release folder, so the archive
    // unpacks straight into the installation's layout.
    const std::string pack = "tar -czf " + shell_quote((served_ / "update.tar.gz").string()) +
                             " -C " + shell_quote(release.string()) + " .";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    // The archive bytes are kept so that each test can sign exactly what is served.
    archive_ = read_file(served_ / "update.tar.gz");
  }

  void write_manifest(const std::string& version, const std::string& signature,
                      std::optional<uint64_t> size = std::nullopt) {
    // The same artifact is listed for both Linux architectures, so the manifest matches whichever
    // machine runs the test.
    json artifact = {{"url", server_->url("/update.tar.gz")}, {"signature", signature}};
    // Without a size the field is left out of the manifest entirely.
    if (size) artifact["size"] = *size;
    const json manifest = {
        {"version", version},
        {"notes", "Ascensor más rápido"},
        {"pub_date", "2026-01-01T00:00:00Z"},
        {"platforms", {{"linux-x86_64", artifact}, {"linux-aarch64", artifact}}}};
    write_file(served_ / "latest.json", manifest.dump());
  }

  // How many times the archive was asked for.
  int archive_requests() const {
    // The log grows across every run in one test, so the count covers all earlier runs too. Each
    // search resumes one character past the previous match.
    const std::string log = read_file(root_ / "requests.log");
    int count = 0;
    for (size_t at = log.find("/update.tar.gz"); at != std::string::npos;
         at = log.find("/update.tar.gz", at + 1)) {
      ++count;
    }
    return count;
  }

  ProbeRun run_update() {
    // These variables point the probe at this fixture's key, manifest URL and CA. The marker path
    // also reaches the new version's script, which writes its line there.
    const std::string environment =
        "NIRAL_TEST_UPDATE_PUBKEY=" + shell_quote(signer_.pubkey_setting()) +
        " NIRAL_TEST_UPDATE_ENDPOINT=" + shell_quote(server_->url("/latest.json")) +
        " NIRAL_TEST_UPDATE_CA=" + shell_quote(certificates_.ca_certificate.string()) +
        " NIRAL_TEST_MARKER=" + shell_quote((root_ / "marker").string());
    return run_probe(install_ / "plugins_probe", "update", environment);
  }

  void expect_installation_unchanged() {
    // The installed program must still be byte-for-byte the original probe, and the marker must be
    // absent, meaning no new version was ever started.
    EXPECT_EQ(read_file(install_ / "plugins_probe"), read_file(NIRAL_PLUGINS_PROBE));
    EXPECT_EQ(read_file(install_ / "server" / "src" / "index.mjs"), "old backend");
    EXPECT_FALSE(fs::exists(root_ / "marker"));
    size_t beside = 0;
    for (const auto& entry : fs::directory_iterator(root_)) {
      // A bool added to a size_t counts as 0 or 1, so this counts every entry in root_ whose name
      // starts with .install.
      beside += entry.path().filename().string().starts_with(".install");
    }
    EXPECT_EQ(beside, 0u) << "a staging folder was left beside the installation";
  }

  fs::path root_, install_, served_;
  std::string archive_;
  testing::TestCertificates certificates_;
  std::unique_ptr<testing::TestHttpsServer> server_;
  UpdateSigner signer_;
};

TEST_F(UpdateDesktopTest, ASignedNewerUpdateIsOfferedDownloadedAndInstalled) {
  write_manifest("9.0.0", signer_.sign(archive_, "niral 9.0.0"));
  const auto run = run_update();
  // A successful installation ends the process at once with 0 and no report.
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The report is null because a process that ends right after installing prints no JSON line.
  EXPECT_EQ(run.report, nullptr) << "the process went on after installing: " << run.output;

  // The new version is started detached; give it a moment to say so.
  std::string marker;
  // Polls for up to 200 × 50 ms, about 10 seconds.
  for (int i = 0; i < 200 && marker.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    marker = read_file(root_ / "marker");
  }
  // "after-stop" shows that the before-exit step ran before the new program started, and "update"
  // is the argument it was started with.
  EXPECT_EQ(marker, "new version after-stop update\n");
  EXPECT_EQ(read_file(install_ / "server" / "src" / "index.mjs"), "new backend");
  EXPECT_NE(read_file(install_ / "plugins_probe"), read_file(NIRAL_PLUGINS_PROBE));
  for (const auto& entry : fs::directory_iterator(root_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".install"))
        << "left behind: " << entry.path();
  }
}

TEST_F(UpdateDesktopTest, ANewVersionThatDoesNotStartLeavesTheOldOneInPlaceAndRunning) {
  // This new program exits with 1 and never writes to the ready descriptor, so its start is never
  // confirmed.
  pack_release("exit 1\n");
  write_manifest("9.0.0", signer_.sign(archive_, "niral 9.0.0"));
  const auto run = run_update();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  ASSERT_TRUE(run.report.is_object()) << "the old version did not go on: " << run.output;
  const json& update = run.report["update"];
  EXPECT_EQ(update["installed"],
            json({{"ok", false},
                  {"error", "the new version did not start; the previous version stays"},
                  {"code", "install"}}));
  EXPECT_EQ(run.report["beforeExitRan"], true);
  EXPECT_EQ(run.report["afterFailedStartRan"], true) << "the backend starts again";
  expect_installation_unchanged();
}

TEST_F(UpdateDesktopTest, ATamperedUpdateIsRefusedAfterItsDownloadAndNothingChanges) {
  write_manifest("9.0.0", signer_.sign(archive_, "niral 9.0.0"));
  std::string tampered = archive_;
  // Flipping bit 0x20 of the middle byte keeps the archive's size but changes its contents, so the
  // download completes in full and only the signature check can catch it.
  tampered[tampered.size() / 2] ^= 0x20;
  write_file(served_ / "update.tar.gz", tampered);

  const auto run = run_update();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const json& update = run.report["update"];
  ASSERT_EQ(update["pending"]["ok"], true) << update;
  EXPECT_EQ(update["pending"]["value"]["version"], "9.0.0");
  EXPECT_EQ(update["pending"]["value"]["currentVersion"], "0.2.1");
  EXPECT_EQ(update["pending"]["value"]["body"], "Ascensor más rápido");
  EXPECT_EQ(update["installed"]["ok"], false);
  EXPECT_NE(update["installed"]["error"].get<std::string>().find("does not match its contents"),
            std::string::npos)
      << update["installed"];
  EXPECT_EQ(update["installed"]["code"], "signature") << update["installed"];

  // The download itself was reported in full before the check refused it.
  const json& events = update["events"];
  // At least a Started event, one Progress event and a Finished event.
  ASSERT_GE(events.size(), 3u) << events;
  EXPECT_EQ(events.front()["event"], "Started");
  EXPECT_EQ(events.front()["data"]["contentLength"], tampered.size());
  size_t received = 0;
  // The loop visits every event between the first and the last; each must be Progress, and their
  // chunk lengths must add up to the whole file.
  for (size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i]["event"], "Progress");
    received += events[i]["data"]["chunkLength"].get<size_t>();
  }
  EXPECT_EQ(received, tampered.size());
  EXPECT_EQ(events.back()["event"], "Finished");
  EXPECT_EQ(run.report["beforeExitRan"], false) << "the backend was stopped for a refused update";
  expect_installation_unchanged();
}

// An offer the shell no longer holds, and an archive the server cannot hand
// over: each failure tells the page its cause, and the log its detail.
TEST_F(UpdateDesktopTest, AFailedInstallationNamesItsCauseToThePage) {
  write_manifest("9.0.0", signer_.sign(archive_, "niral 9.0.0"));
  // The manifest still offers the update but the archive is gone, so the offer is made and the
  // download then fails.
  fs::remove(served_ / "update.tar.gz");
  const auto run = run_update();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const json& update = run.report["update"];
  EXPECT_EQ(update["stale"],
            json({{"ok", false},
                  {"error", "this update is no longer offered; check for updates again"},
                  {"code", "no-longer-offered"}}));
  ASSERT_EQ(update["pending"]["ok"], true) << update;
  EXPECT_EQ(update["installed"]["ok"], false) << update;
  EXPECT_EQ(update["installed"]["code"], "download") << update["installed"];
  EXPECT_NE(run.errors.find("niral: the update failed (download): cannot fetch "),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.report["beforeExitRan"], false);
  expect_installation_unchanged();
}

TEST_F(UpdateDesktopTest, OnlyAStrictlyNewerVersionIsOffered) {
  // A manifest offering the current version, 0.2.1, gives a successful check with no update value.
  write_manifest("0.2.1", signer_.sign(archive_, "niral 0.2.1"));
  const auto run = run_update();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.report["update"]["pending"]["ok"], true) << run.report;
  EXPECT_EQ(run.report["update"]["pending"]["value"], nullptr);
  expect_installation_unchanged();
}

// The manifest is not signed: an offer whose signature does not vouch for
// the manifest's version with the update key, or that says it is too large,
// is not made, and the log says why. Nothing is fetched, nothing installed.
TEST_F(UpdateDesktopTest, AnOfferThatCannotBeInstalledIsNotMade) {
  UpdateSigner stranger;
  struct Case {
    const char* name;
    std::string signature;
    std::optional<uint64_t> size;
    const char* reason;
  };
  // For "too large", 600 << 20 is 600 × 1048576 = 629145600 bytes, above the 536870912 named in
  // the expected message.
  const Case cases[] = {
      {"an older archive", signer_.sign(archive_, "niral 0.1.0"), std::nullopt,
       "the update is signed as version 0.1.0, the manifest offers 9.0.0"},
      {"another newer version", signer_.sign(archive_, "niral 8.0.0"), std::nullopt,
       "the update is signed as version 8.0.0, the manifest offers 9.0.0"},
      {"no version signed", signer_.sign(archive_, "timestamp:1767225600\tfile:update.tar.gz"),
       std::nullopt, "the update's signed comment names no version of niral"},
      {"another key", stranger.sign(archive_, "niral 9.0.0"), std::nullopt,
       "the update was signed with another key"},
      {"too large", signer_.sign(archive_, "niral 9.0.0"), uint64_t{600} << 20,
       "the update is too large: 629145600 bytes, at most 536870912 are accepted"},
  };
  // Each case rewrites the manifest and runs the probe again in the same fixture, so requests.log
  // accumulates: an archive fetch in any case also makes every later case's request count fail.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_manifest("9.0.0", c.signature, c.size);
    const auto run = run_update();
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.report["update"]["pending"], json({{"ok", true}, {"value", nullptr}}))
        << run.report;
    EXPECT_NE(run.errors.find(std::string("niral: no update offered: ") + c.reason),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(archive_requests(), 0);
    EXPECT_EQ(run.report["beforeExitRan"], false);
    expect_installation_unchanged();
  }
}

// The test backend on the shell's port, serving a snapshot whose setup is not
// done, so the page opens the setup wizard by itself.
class SetupBackend {
 public:
  // The child writes its stdout to backend.out, which listening() reads. The snapshot has
  // setup.done set to false, so the page opens the setup wizard.
  explicit SetupBackend(const fs::path& scratch) : out_(scratch / "backend.out") {
    write_file(scratch / "script.json",
               R"({"snapshot": {"floors": [], "agents": [], "messages": [], "approvals": [],
                   "auth": "plan",
                   "setup": {"done": false, "baseDir": "", "ownerName": "", "companyName": ""}}})");
    const std::string script = (scratch / "script.json").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      // _exit is used on every failure path in the forked child, so the child never returns into
      // the test program's code.
      if (::chdir(NIRAL_PROJECT_DIR) != 0) ::_exit(127);
      std::FILE* out = std::freopen(out_.c_str(), "w", stdout);
      (void)out;
      ::execlp("node", "node", "--import", "tsx", "tests/backend/serve.ts", "--port", "4317",
               "--script", script.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  // Stops and reaps the node process. If fork failed, pid_ is -1 and nothing is signalled.
  ~SetupBackend() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool listening() const {
    // Waits up to 300 × 100 ms, about 30 seconds, for the backend to print "listening".
    for (int i = 0; i < 300; ++i) {
      if (read_file(out_).find("\"listening\"") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  fs::path out_;
  pid_t pid_ = -1;
};

TEST(PluginsDesktop, TheSetupWizardsStartAtLoginBoxCreatesAndRemovesTheAutostartEntry) {
  const fs::path scratch =
      fs::temp_directory_path() / ("niral-setup-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  {
    SetupBackend backend(scratch);
    ASSERT_TRUE(backend.listening()) << read_file(scratch / "backend.out");
    const auto run = run_probe(NIRAL_PLUGINS_PROBE, "setup-autostart");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.report["entryPath"].get<std::string>().ends_with(
        "/config/autostart/do.com.velkop.niral.desktop"))
        << run.report["entryPath"];
    EXPECT_EQ(run.report["first"],
              json::parse(R"({"found":true,"before":false,"after":true,"disabled":false})"));
    // The entry exists on disk after the box is ticked and is gone after it is unticked.
    EXPECT_TRUE(run.report["entryAfterTick"]);
    EXPECT_EQ(run.report["second"],
              json::parse(R"({"found":true,"before":true,"after":false,"disabled":false})"));
    EXPECT_FALSE(run.report["entryAfterUntick"]);
  }
  fs::remove_all(scratch);
}

}  // namespace
}  // namespace niral::plugins
