// Updates in the program on a virtual display, against a local HTTPS server
// that trusts a test authority and serves archives signed with a key made
// for the run: what the update button offers and when it asks, and an
// installation from the press of the button to the new version running.
#include <algorithm>
#include <array>
#include <fstream>
#include <random>

#include "tests/plugins/test_https_server.h"
#include "tests/plugins/test_update_signer.h"
#include "tests/startup/startup_fixture.h"

namespace {

using namespace niral::startup_test;
using niral::plugins::testing::TestCertificates;
using niral::plugins::testing::TestHttpsServer;
using niral::plugins::testing::UpdateSigner;
using niral::test_support::read_file;

constexpr const char* kChecksKey = "niral.buscarActualizaciones";
constexpr const char* kConfirm =
    "¿Actualizar NIRAL a la versión 0.2.2? Se guarda una copia del calvorna y la app se reinicia.";
constexpr const char* kWithoutBackup =
    "No se pudo confirmar la copia de seguridad del calvorna. ¿Actualizar igualmente, sin copia?";

constexpr std::array<const char*, 4> kQuarters = {"Actualizando 25%", "Actualizando 50%",
                                                  "Actualizando 75%", "Actualizando 100%"};

// The menu entry "Buscar actualizaciones" of "Más ▾", chosen as a user does.
constexpr const char* kCheckFromTheMenu = R"js(
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const find = (selector, text) =>
    [...document.querySelectorAll(selector)].find((e) => e.textContent.trim().startsWith(text));
  if (!find('[role="menuitem"]', "Buscar actualizaciones")) find("button", "Más").click();
  let entry = null;
  for (let i = 0; i < 100 && !(entry = find('[role="menuitem"]', "Buscar actualizaciones")); i++) await pause(20);
  if (!entry) return "no entry";
  entry.click();
  return "chosen";
)js";

// Presses the update button, its labels noted afresh from here on.
constexpr const char* kPressUpdate = R"js(
  const button = document.querySelector("button.update");
  if (!button) return "no button";
  window.__niralStartup.updateLabels = [button.textContent];
  button.click();
  return "pressed";
)js";

// The labels of a download of known length sent in four pieces: the button,
// "Actualizando…", then whole quarters in order up to 100 %. A busy machine
// may hand the page two pieces at once, and the page then shows only the
// later share, so a quarter may be missing; none may be out of place.
bool shows_quarters(const json& labels) {
  if (!labels.is_array() || labels.size() < 3 || labels[0] != "Actualizar a 0.2.2" ||
      labels[1] != "Actualizando…") {
    return false;
  }
  auto next = kQuarters.begin();
  for (auto label = labels.begin() + 2; label != labels.end(); ++label) {
    next = std::find(next, kQuarters.end(), *label);
    if (next == kQuarters.end()) return false;
    ++next;
  }
  return next == kQuarters.end();
}

class UpdateTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    if (HasFatalFailure()) return;
    fs::create_directories(scratch_ / "tls");
    certificates_ = niral::plugins::testing::make_test_certificates(scratch_ / "tls");
    ASSERT_TRUE(certificates_.error.empty()) << certificates_.error;
    served_ = scratch_ / "served";
    fs::create_directories(served_);
    server_ = std::make_unique<TestHttpsServer>(certificates_.server_certificate,
                                                certificates_.server_key, served_, requests_log());
    ASSERT_GT(server_->port(), 0) << "the test HTTPS server did not start";
    endpoint_ = server_->url("/latest.json");
  }

  void TearDown() override {
    server_.reset();
    StartupTest::TearDown();
  }

  // The test build with the updater pointed at the local server.
  std::vector<std::string> update_environment() const {
    return {"NIRAL_TEST_UPDATE_PUBKEY=" + signer_.pubkey_setting(),
            "NIRAL_TEST_UPDATE_ENDPOINT=" + endpoint_,
            "NIRAL_TEST_UPDATE_CA=" + certificates_.ca_certificate.string(),
            "NIRAL_TEST_REPORT=" + report_path().string(),
            "NIRAL_TEST_STEPS=" + steps_path().string()};
  }

  // The release manifest, replaced at once so no request reads half of it.
  void write_manifest(const std::string& version, const std::string& notes, const std::string& path,
                      const std::string& signature) {
    const json artifact = {{"url", server_->url(path)}, {"signature", signature}};
    json manifest = {{"version", version},
                     {"pub_date", "2026-01-01T00:00:00Z"},
                     {"platforms", {{"linux-x86_64", artifact}, {"linux-aarch64", artifact}}}};
    if (!notes.empty()) manifest["notes"] = notes;
    write_at_once(served_ / "latest.json", manifest.dump());
  }

  static void write_at_once(const fs::path& path, const std::string& text) {
    const fs::path draft = path.string() + ".borrador";
    std::ofstream(draft, std::ios::binary) << text;
    fs::rename(draft, path);
  }

  // How many requests for `path` the server has had.
  int requests(const std::string& path) const {
    const auto lines = lines_of(read_file(requests_log()));
    return static_cast<int>(std::count(lines.begin(), lines.end(), path));
  }

  fs::path requests_log() const { return scratch_ / "requests.log"; }

  // The backup commands the stand-in backend received, as its log lists them.
  std::vector<json> backups() const {
    std::vector<json> found;
    for (const auto& line : lines_of(read_file(scratch_ / "server" / "data" / "server.log"))) {
      const json call = json::parse(line, nullptr, false);
      if (call.is_object() && call.value("command", "") == "backupNow") found.push_back(call);
    }
    return found;
  }

  std::vector<json> wait_for_dialogs(size_t count, std::chrono::milliseconds limit) const {
    std::vector<json> shown;
    wait_until([&] { return (shown = dialogs_shown()).size() >= count; }, limit);
    return shown;
  }

  static std::function<bool(const json&)> offering(const std::string& label) {
    return [label](const json& page) {
      return page["update"].is_object() && page["update"]["label"] == label &&
             page["update"]["disabled"] == false;
    };
  }

  TestCertificates certificates_;
  fs::path served_;
  std::unique_ptr<TestHttpsServer> server_;
  std::string endpoint_;
  UpdateSigner signer_;
};

TEST_F(UpdateTest, UpdateOfferFollowsThePreferenceAndTheOfferedVersion) {
  write_manifest("0.2.2", "Ascensor más rápido", "/update.tar.gz",
                 signer_.sign("x", "niral 0.2.2"));
  auto environment = probe_environment();
  for (auto& variable : update_environment()) environment.push_back(variable);
  environment.push_back(std::string("NIRAL_TEST_LOCAL_STORAGE=") + json{{kChecksKey, "no"}}.dump());
  const pid_t pid = spawn({NIRAL_STARTUP_PROBE}, environment, "probe");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(wait_for_report(event("settled"))) << read_file(scratch_ / "probe.err");

  // Checks off: neither the start nor the menu entry asks the server.
  ASSERT_EQ(run_step(kCheckFromTheMenu).value_or(json())["result"], "chosen");
  // Switched on (as the setup wizard stores it), the same entry asks.
  ASSERT_EQ(
      run_step(std::string("localStorage.setItem('") + kChecksKey + "', 'si');" + kCheckFromTheMenu)
          .value_or(json())["result"],
      "chosen");
  const auto offered = wait_for_page(pid, offering("Actualizar a 0.2.2"));
  ASSERT_TRUE(offered) << latest_page(pid);
  EXPECT_EQ((*offered)["update"]["title"], "Novedades:\nAscensor más rápido");
  EXPECT_EQ(requests("/latest.json"), 1) << "checks were off until the last request";

  // Every check replaces the offer. The program is 0.2.1.
  // The version that counts is the one the signature names.
  struct Offer {
    const char* version;
    const char* signed_as;
    const char* notes;
    const char* label;  // nullptr: no button
    const char* title;
  };
  const Offer offers[] = {
      {"0.2.1", "0.2.1", "Lo mismo", nullptr, nullptr},
      {"0.2.2", "0.2.2", "", "Actualizar a 0.2.2", "Versión 0.2.2"},
      {"0.2.0", "0.2.0", "Más viejo", nullptr, nullptr},
      {"0.10.0", "0.10.0", "Por número, no por letra", "Actualizar a 0.10.0",
       "Novedades:\nPor número, no por letra"},
      {"0.1.99", "0.1.99", "", nullptr, nullptr},
      {"0.9.0", "0.1.0", "Una versión vieja firmada", nullptr, nullptr},
  };
  int asked = 1;
  for (const Offer& offer : offers) {
    SCOPED_TRACE(offer.version);
    write_manifest(offer.version, offer.notes, "/update.tar.gz",
                   signer_.sign("x", std::string("niral ") + offer.signed_as));
    ASSERT_EQ(run_step(kCheckFromTheMenu).value_or(json())["result"], "chosen");
    ++asked;
    const auto page = wait_for_page(pid, [&](const json& shown) {
      if (requests("/latest.json") < asked) return false;
      return offer.label == nullptr ? shown["update"].is_null() : offering(offer.label)(shown);
    });
    ASSERT_TRUE(page) << latest_page(pid);
    if (offer.title != nullptr) {
      EXPECT_EQ((*page)["update"]["title"], offer.title);
    }
  }
  EXPECT_EQ(console_lines(latest_page(pid)), json::array()) << "no check so far failed";

  // A server that is gone: no button, one warning.
  write_manifest("0.2.2", "", "/update.tar.gz", signer_.sign("x", "niral 0.2.2"));
  ASSERT_EQ(run_step(kCheckFromTheMenu).value_or(json())["result"], "chosen");
  ASSERT_TRUE(wait_for_page(pid, offering("Actualizar a 0.2.2")));
  server_.reset();
  ASSERT_EQ(run_step(kCheckFromTheMenu).value_or(json())["result"], "chosen");
  const auto failed = wait_for_page(pid, [](const json& page) {
    return page["update"].is_null() && !console_lines(page).empty();
  });
  ASSERT_TRUE(failed) << latest_page(pid);
  const json console = console_lines(*failed);
  ASSERT_EQ(console.size(), 1u) << console;
  EXPECT_TRUE(console[0].get<std::string>().starts_with("warn [actualizaciones] ")) << console;
  EXPECT_EQ(dialogs_shown(), std::vector<json>{});

  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_for_exit(pid, kExitLimit), 0);
}

TEST_F(UpdateTest, UpdateInstallWaitsForTheBackupAndEndsInTheNewVersion) {
  // The installed program: a copy of the test build in a folder of its own,
  // which the update replaces.
  const fs::path installed = scratch_ / "instalado";
  fs::create_directories(installed);
  const fs::path program = installed / "niral_startup_probe";
  fs::copy_file(NIRAL_STARTUP_PROBE, program);

  // The new version: in the program's place, a script that notes whether
  // anything of the old backend's process group still runs, then starts the
  // test build as version 0.2.2. Random filler makes the download several pieces.
  const fs::path old_group = scratch_ / "grupo-backend-anterior";
  const fs::path marker = scratch_ / "version-nueva";
  const fs::path release = scratch_ / "release";
  fs::create_directories(release);
  std::ofstream(release / "niral_startup_probe")
      << "#!/bin/sh\n"
         "group=$(cat '"
      << old_group.string()
      << "')\n"
         "left=no\n"
         "for stat in /proc/[0-9]*/stat; do\n"
         "  set -- $(sed 's/.*) //' \"$stat\" 2>/dev/null)\n"
         "  if [ \"$3\" = \"$group\" ] && [ \"$1\" != Z ] && [ \"$1\" != X ]; then left=yes; fi\n"
         "done\n"
         "echo \"old backend left: $left\" > '"
      << marker.string()
      << "'\n"
         "exec env -u NIRAL_TEST_STEPS NIRAL_TEST_VERSION=0.2.2 '" NIRAL_STARTUP_PROBE "'\n";
  fs::permissions(release / "niral_startup_probe", fs::perms::owner_all);
  {
    std::mt19937 random(7);
    std::string filler(24000, '\0');
    for (char& byte : filler) byte = static_cast<char>(random());
    std::ofstream(release / "relleno.bin", std::ios::binary) << filler;
  }
  ASSERT_EQ(std::system(("tar -czf '" + (scratch_ / "update.tar.gz").string() + "' -C '" +
                         release.string() + "' .")
                            .c_str()),
            0);
  const std::string archive = read_file(scratch_ / "update.tar.gz");
  const std::string signature = signer_.sign(archive, "niral 0.2.2");
  std::string tampered = archive;
  tampered[tampered.size() / 2] ^= 0x20;
  write_at_once(served_ / "update.tar.gz", tampered);
  write_manifest("0.2.2", "Ascensor más rápido", "/chunked/update.tar.gz", signature);

  // A backend that does not confirm the first copy it is asked for.
  write_at_once(scratch_ / "script.json",
                R"({"commands": {"backupNow": ["never", {"value": {"ok": true}}]}})");
  auto environment = fake_backend_environment();
  environment.push_back(std::string("FAKE_BACKEND_SOCKET_IO=") + NIRAL_PROJECT_DIR);
  environment.push_back("FAKE_BACKEND_SCRIPT=" + (scratch_ / "script.json").string());
  for (auto& variable : update_environment()) environment.push_back(variable);
  const pid_t old = spawn({program.string()}, environment, "probe");
  ASSERT_GT(old, 0);
  const auto backend = wait_for_backend_report();
  ASSERT_TRUE(backend) << read_file(scratch_ / "probe.err");
  std::ofstream(old_group) << (*backend)["pgid"].get<pid_t>() << "\n";
  ASSERT_TRUE(wait_for_page(old, [](const json& page) {
    return page["source"] == "server" && offering("Actualizar a 0.2.2")(page);
  })) << latest_page(old);

  // Declined: nothing is sent, nothing fetched.
  ASSERT_EQ(run_step(kPressUpdate, {false}).value_or(json())["result"], "pressed");
  auto dialogs = wait_for_dialogs(1, kStartLimit);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].value("kind", ""), "confirm");
  EXPECT_EQ(dialogs[0].value("message", ""), kConfirm);

  // Accepted, but the backend never confirms the copy: once the link gives
  // up on it the user is asked, and "no" stops everything.
  ASSERT_EQ(run_step(kPressUpdate, {true, false}).value_or(json())["result"], "pressed");
  dialogs = wait_for_dialogs(3, 40s);
  ASSERT_EQ(dialogs.size(), 3u) << latest_page(old);
  EXPECT_EQ(dialogs[1].value("message", ""), kConfirm);
  EXPECT_EQ(dialogs[2].value("kind", ""), "confirm");
  EXPECT_EQ(dialogs[2].value("message", ""), kWithoutBackup);
  auto page = wait_for_page(old, offering("Actualizar a 0.2.2"));
  ASSERT_TRUE(page) << latest_page(old);
  EXPECT_EQ((*page)["updateLabels"],
            json({"Actualizar a 0.2.2", "Actualizando…", "Actualizar a 0.2.2"}));
  EXPECT_EQ(backups().size(), 1u) << "one copy asked for: the declined press asked none";
  EXPECT_EQ(requests("/chunked/update.tar.gz"), 0) << "no download without a confirmed copy";

  // A confirmed copy: the download follows, of unknown length, of a file
  // that does not match its signature.
  ASSERT_EQ(run_step(kPressUpdate, {true}).value_or(json())["result"], "pressed");
  dialogs = wait_for_dialogs(5, kStartLimit);
  ASSERT_EQ(dialogs.size(), 5u) << latest_page(old);
  EXPECT_EQ(dialogs[3].value("message", ""), kConfirm);
  EXPECT_EQ(dialogs[4].value("kind", ""), "alert");
  const std::string alert = dialogs[4].value("message", "");
  EXPECT_TRUE(alert.starts_with("No se pudo actualizar: ")) << alert;
  EXPECT_NE(alert.find("la firma de la actualización no coincide con su contenido"),
            std::string::npos)
      << alert;
  page = wait_for_page(old, offering("Actualizar a 0.2.2"));
  ASSERT_TRUE(page) << latest_page(old);
  // The failed offer is withdrawn and the one a new check finds is shown; the
  // button may or may not be seen gone in between, depending on when the check answers.
  json shown_labels = json::array();
  for (const auto& label : (*page)["updateLabels"])
    if (!label.is_null()) shown_labels.push_back(label);
  EXPECT_EQ(shown_labels, json({"Actualizar a 0.2.2", "Actualizando…", "Actualizar a 0.2.2"}))
      << "no percentage without a length: " << (*page)["updateLabels"].dump();
  EXPECT_TRUE(std::ranges::any_of((*page)["console"], [](const json& line) {
    return line.get<std::string>().find("does not match its contents") != std::string::npos;
  })) << "the shell's own detail goes to the log";
  EXPECT_EQ(requests("/chunked/update.tar.gz"), 1);
  EXPECT_TRUE(process_alive((*backend)["pid"])) << "a refused update leaves the backend running";
  EXPECT_EQ((*page)["source"], "server");

  // The genuine archive, offered anew from the menu, sent in four pieces of known length.
  write_at_once(served_ / "update.tar.gz", archive);
  write_manifest("0.2.2", "Instalación completa", "/paced/update.tar.gz", signature);
  ASSERT_EQ(run_step(kCheckFromTheMenu).value_or(json())["result"], "chosen");
  ASSERT_TRUE(wait_for_page(old, [](const json& shown) {
    return shown["update"].is_object() &&
           shown["update"]["title"] == "Novedades:\nInstalación completa";
  })) << latest_page(old);
  ASSERT_EQ(run_step(kPressUpdate, {true}).value_or(json())["result"], "pressed");
  // Read before the new version's backend starts a new log.
  std::vector<json> asked;
  EXPECT_TRUE(wait_until([&] { return (asked = backups()).size() == 3; }, kStartLimit));
  for (const auto& call : asked) EXPECT_EQ(call["args"], json({"antes-de-actualizar"}));

  EXPECT_EQ(wait_for_exit(old, kStartLimit), 0) << "the old version ends once the new one runs";
  const auto fresh = wait_for_report(
      [&](const json& line) { return event("ready")(line) && line.value("pid", 0) != old; });
  ASSERT_TRUE(fresh) << "no new version started: " << read_file(report_path());
  const pid_t now = (*fresh)["pid"];
  groups_.push_back(now);
  EXPECT_EQ(read_file(marker), "old backend left: no\n")
      << "the backend is stopped before the new version starts";
  EXPECT_TRUE(read_file(program).starts_with("#!/bin/sh")) << "the new program is in place";
  EXPECT_TRUE(shows_quarters(latest_page(old)["updateLabels"]))
      << latest_page(old)["updateLabels"].dump();
  EXPECT_EQ(dialogs_shown().size(), 6u) << "one confirmation, and no alert for the good archive";

  const auto running = wait_for_page(now, [](const json& shown) {
    return shown["version"] == "0.2.2" && shown["source"] == "server";
  });
  EXPECT_TRUE(running) << latest_page(now);
  EXPECT_TRUE(wait_until(
      [&] {
        const auto report = wait_for_backend_report(0ms);
        return report && (*report)["pid"] != (*backend)["pid"];
      },
      kStartLimit))
      << "the new version started a backend of its own";

  ::kill(now, SIGTERM);
  EXPECT_EQ(wait_for_exit(now, kExitLimit), 0);
}

}  // namespace
