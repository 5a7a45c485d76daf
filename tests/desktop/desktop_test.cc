// Runs the shell's application in real windows (see probe_app.cc) and
// checks what the page's bridge calls got back, window by window.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// exit_code stays -1 when popen fails or the probe did not exit normally. report is the last
// output line parsed as JSON, and output is everything written to standard output.
struct ProbeRun {
  int exit_code = -1;
  json report;
  std::string output;
};

// Runs the probe with HOME and the XDG folders inside `home`.
ProbeRun run_probe(const fs::path& home, const std::string& arguments,
                   const std::string& program = NIRAL_DESKTOP_PROBE,
                   const std::string& extra_environment = "") {
  // The paths are single-quoted, but arguments and extra_environment go to the shell as they are,
  // so a caller can add redirections such as 2>&1 or quote an argument that holds spaces.
  const std::string command =
      "env HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "data").string() +
      "' XDG_CONFIG_HOME='" + (home / "config").string() + "' XDG_CACHE_HOME='" +
      (home / "cache").string() + "' " + extra_environment + " '" + program + "' " + arguments;
  ProbeRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::string output;
  std::array<char, 4096> buffer;
  // fread returns 0 only at end of input, once every process holding the pipe's write end has
  // closed it; pclose then waits for the shell.
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    output.append(buffer.data(), n);
  }
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = output;
  // Starting the search two characters from the end skips the report's own trailing newline. For
  // "log\n{...}\n" this finds the newline after "log" and parses "{...}". On empty output size()-2
  // wraps around, the whole text is searched, nothing is found, and "" is parsed.
  const auto last_line = output.find_last_of('\n', output.size() - 2);
  // With exceptions off, text that is not JSON parses to a discarded value. That value is not an
  // object, so the tests' is_object checks catch it.
  run.report = json::parse(last_line == std::string::npos ? output : output.substr(last_line + 1),
                           nullptr, false);
  return run;
}

// A new home per test: the data, configuration and cache folders of each probe run start empty.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/niral-home.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
  }
  void TearDown() override { fs::remove_all(home_); }
  fs::path home_;
};

// The shapes the probe reports for a call: ok with its value, or not ok with the error text.
json ok(json value) { return {{"ok", true}, {"value", std::move(value)}}; }
json refused(const std::string& message) { return {{"ok", false}, {"error", message}}; }
// The refusal text of a command that exists but is outside the window's permission sets.
json not_allowed(const std::string& command) {
  return refused("Command " + command + " not allowed by ACL");
}

// Compares the probe's results with the expected outcome of each call.
void expect_outcomes(const json& results, const std::vector<std::pair<std::string, json>>& expected,
                     const std::string& window) {
  // Order matters: the i-th result is compared with the i-th expected call.
  ASSERT_TRUE(results.is_array()) << window << ": no results";
  ASSERT_EQ(results.size(), expected.size()) << window;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [command, outcome] = expected[i];
    json actual = results[i];
    EXPECT_EQ(actual.value("command", ""), command) << window << " call " << i;
    // The command is removed once checked, so what is left must equal the expected ok/value or
    // ok/error object exactly, with no extra fields.
    actual.erase("command");
    EXPECT_EQ(actual, outcome) << window << " calling " << command;
  }
}

TEST_F(DesktopTest, EachWindowMayCallExactlyWhatItsPermissionSetsAllow) {
  const auto run = run_probe(home_, "bridge");
  ASSERT_TRUE(run.report.is_object()) << "the probe printed no report";
  ASSERT_FALSE(run.report.contains("error")) << run.report["error"];
  EXPECT_EQ(run.exit_code, 0);

  // main's calls cover allowed identity and window calls, permission refusals, an unimplemented
  // command, a missing window label, a wrongly typed argument, and an unknown command. Then three
  // window creations: the first succeeds, the second repeats a taken label and the third omits the
  // label.
  expect_outcomes(
      run.report["main"],
      {
          {"plugin:app|version", ok("0.2.1")},
          {"plugin:app|name", ok("NIRAL by Velkop")},
          {"plugin:app|identifier", ok("do.com.velkop.niral")},
          {"plugin:window|get_all_windows", ok(json::array({"main"}))},
          {"plugin:window|show", ok(nullptr)},
          {"plugin:window|unminimize", ok(nullptr)},
          {"plugin:window|set_focus", ok(nullptr)},
          {"plugin:window|close", not_allowed("plugin:window|close")},
          {"plugin:process|exit", not_allowed("plugin:process|exit")},
          {"plugin:global-shortcut|register_all",
           not_allowed("plugin:global-shortcut|register_all")},
          {"plugin:tray|new", refused("Command plugin:tray|new is not implemented")},
          {"plugin:window|set_focus",
           refused("plugin:window|set_focus: no window is labelled nadie")},
          {"plugin:window|show", refused("plugin:window|show: the argument label must be text")},
          {"greet", refused("Command greet not found")},
          {"plugin:webview|create_webview_window", ok(nullptr)},
          {"plugin:webview|create_webview_window",
           refused("plugin:webview|create_webview_window: a window labelled \"main\" already "
                   "exists")},
          {"plugin:webview|create_webview_window",
           refused("plugin:webview|create_webview_window: option label is required")},
      },
      "main");

  // compacto may unminimize, focus and pin its window but not show it, and its creation calls get
  // past the permission check: one is refused only for reusing the label "main".
  expect_outcomes(
      run.report["compacto"],
      {
          {"plugin:app|version", ok("0.2.1")},
          {"plugin:window|get_all_windows", ok(json::array({"compacto", "main"}))},
          {"plugin:window|show", not_allowed("plugin:window|show")},
          {"plugin:window|unminimize", ok(nullptr)},
          {"plugin:window|set_focus", ok(nullptr)},
          {"plugin:window|set_always_on_top", ok(nullptr)},
          {"plugin:process|restart", not_allowed("plugin:process|restart")},
          {"plugin:autostart|enable", not_allowed("plugin:autostart|enable")},
          {"plugin:global-shortcut|is_registered",
           not_allowed("plugin:global-shortcut|is_registered")},
          {"plugin:updater|check", not_allowed("plugin:updater|check")},
          {"plugin:webview|create_webview_window",
           refused("plugin:webview|create_webview_window: a window labelled \"main\" already "
                   "exists")},
          {"plugin:webview|create_webview_window", ok(nullptr)},
      },
      "compacto");

  // tercera may call nothing, yet an unknown command is still reported as not found rather than as
  // not allowed.
  expect_outcomes(
      run.report["tercera"],
      {
          {"plugin:app|version", not_allowed("plugin:app|version")},
          {"plugin:window|get_all_windows", not_allowed("plugin:window|get_all_windows")},
          {"plugin:window|set_focus", not_allowed("plugin:window|set_focus")},
          {"plugin:webview|create_webview_window",
           not_allowed("plugin:webview|create_webview_window")},
          {"nonsense", refused("Command nonsense not found")},
      },
      "tercera");

  EXPECT_EQ(run.report["windows"], json::array({"compacto", "main", "tercera"}));
  const auto& page = run.report["compactoPage"];
  // The second window loads the application's own page with the compact query; its root element
  // exists and its script is served from /assets/.
  EXPECT_EQ(page["href"], "niral://localhost/?compact");
  EXPECT_EQ(page["root"], true);
  EXPECT_TRUE(page["script"].is_string() &&
              page["script"].get<std::string>().starts_with("/assets/"))
      << page.dump();
  EXPECT_EQ(run.report["compactoAlwaysOnTop"], true);
}

// Once main shows a page outside the application's scheme, every known command is refused by
// permission; only the unknown one keeps its not-found answer.
TEST_F(DesktopTest, APageNotServedByTheAssetSchemeMayCallNothing) {
  const auto run = run_probe(home_, "remote-page");
  ASSERT_TRUE(run.report.is_object()) << "the probe printed no report";
  ASSERT_FALSE(run.report.contains("error")) << run.report["error"];
  EXPECT_EQ(run.report["href"], "about:blank");
  expect_outcomes(run.report["main"],
                  {
                      {"plugin:app|version", not_allowed("plugin:app|version")},
                      {"plugin:window|show", not_allowed("plugin:window|show")},
                      {"plugin:webview|create_webview_window",
                       not_allowed("plugin:webview|create_webview_window")},
                      {"greet", refused("Command greet not found")},
                  },
                  "main showing about:blank");
}

// The value includes this process's id, so the second run can only read what the first run wrote.
TEST_F(DesktopTest, LocalStorageOutlivesTheProcess) {
  const std::string value = "guardado-" + std::to_string(::getpid());
  const auto first = run_probe(home_, "storage-write " + value);
  ASSERT_FALSE(first.report.contains("error")) << first.report["error"];
  EXPECT_EQ(first.report["stored"], value);
  // The data folder is the identifier's folder under XDG_DATA_HOME, and the engine's storage goes
  // into its webview subfolder; the second run finds the value there.
  EXPECT_EQ(first.report["dataDir"], (home_ / "data" / "do.com.velkop.niral").string());
  EXPECT_TRUE(fs::is_directory(home_ / "data" / "do.com.velkop.niral" / "webview"));

  const auto second = run_probe(home_, "storage-read");
  ASSERT_FALSE(second.report.contains("error")) << second.report["error"];
  EXPECT_EQ(second.report["stored"], value) << "localStorage was not kept between runs";
}

TEST_F(DesktopTest, PluginCommandsRunOnWorkersAndReachThePageThroughChannelsAndEvents) {
  const auto run = run_probe(home_, "plugins");
  ASSERT_TRUE(run.report.is_object()) << "the probe printed no report";
  ASSERT_FALSE(run.report.contains("error")) << run.report["error"];
  const auto& plugins = run.report["plugins"];
  // The slow command reports that it ran off the main thread.
  EXPECT_EQ(plugins["slow"], ok(json{{"offMainThread", true}}));
  const json got = plugins["got"];
  ASSERT_EQ(got.size(), 3u) << got.dump();
  // Channel messages keep their order; the event may land before or after them.
  json channel = json::array(), events = json::array();
  // Each entry is a pair of source tag and payload. Splitting by tag keeps the two channel
  // messages in their order, while the event may be reported at any position among them.
  for (const auto& entry : got) (entry[0] == "channel" ? channel : events).push_back(entry[1]);
  EXPECT_EQ(channel, json::parse(R"([{"event":"Started"},{"event":"Finished"}])"));
  EXPECT_EQ(events, json::parse(R"([{"event":"sonda-evento","payload":{"from":"main"}}])"));
  EXPECT_EQ(plugins["boom"], refused("plugin:sonda|boom failed: kaput"));
  EXPECT_EQ(plugins["noChannel"],
            refused("plugin:sonda|needs_channel: the argument onEvent must be a function"));
}

// Only two run events, and the loop's end yields exit status 0.
TEST_F(DesktopTest, ClosingTheLastWindowEndsTheLoopWithExit) {
  const auto run = run_probe(home_, "close-window");
  ASSERT_TRUE(run.report.is_object()) << "the probe printed no report";
  ASSERT_FALSE(run.report.contains("error")) << run.report["error"];
  EXPECT_EQ(run.report["events"], json::array({"Ready", "Exit"}));
  EXPECT_EQ(run.exit_code, 0);
}

// The redirection is part of the arguments and reaches the shell, so the setup hook's message on
// standard error appears in output; the expected status is 1.
TEST_F(DesktopTest, AnExceptionFromTheSetupHookEndsTheProgramWithItsMessage) {
  // Standard error joins the output the test reads.
  const auto run = run_probe(home_, "throwing-setup 2>&1");
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("Failed to setup app: the setup hook threw: kaput\n"),
            std::string::npos)
      << run.output;
}

TEST_F(DesktopTest, RestartStartsTheProgramAgainWithItsArguments) {
  // The restarted process keeps the output pipe open, so this waits for both runs.
  const auto run = run_probe(home_, "restart uno 'dos tres'");
  ASSERT_TRUE(run.report.is_object()) << "the second run printed no report";
  // The report is the last line of the combined output, so it is the second run's.
  EXPECT_EQ(run.report["run"], 2);
  EXPECT_EQ(run.report["arguments"], json::array({"restart", "uno", "dos tres"}));
  EXPECT_EQ(run.report["events"], json::array({"Ready", "Exit"}));
  EXPECT_EQ(run.exit_code, 0);
}

// The probe runs from a copy in its own folder, so the environment setting acts on that copy, and
// run 2 shows the restart started the program at that same path.
TEST_F(DesktopTest, RestartFindsTheProgramItStartedFromAfterAnUpdateReplacedTheFile) {
  const fs::path program = home_ / "instalacion" / "niral";
  fs::create_directories(program.parent_path());
  fs::copy_file(NIRAL_DESKTOP_PROBE, program);
  const auto run = run_probe(home_, "restart", program.string(), "NIRAL_PROBE_REPLACE_SELF=1");
  ASSERT_TRUE(run.report.is_object()) << "the restarted program printed no report";
  EXPECT_EQ(run.report["run"], 2) << "the program at the same path started again";
  EXPECT_EQ(run.exit_code, 0);
}

// A page of another origin on a free loopback port: "/marco" is a document
// that calls the bridge from inside a frame, like the probe's other frames.
class OutsideServer {
 public:
  // node listens on port 0, so the system picks a free loopback port, and writes its number to the
  // file named by the script's first argument. The port file lets the test find the address
  // without a race over ports.
  explicit OutsideServer(const fs::path& folder) {
    const fs::path port_file = folder / "outside-port";
    const std::string script =
        "const page = process.env.PAGE;"
        "const server = require('http').createServer((request, response) => {"
        "  response.setHeader('content-type', 'text/html');"
        "  response.end(request.url === '/marco' ? page : '<p>fuera</p>');"
        "});"
        "server.listen(0, '127.0.0.1', () => require('fs').writeFileSync(process.argv[1],"
        "  String(server.address().port)));";
    // For each of two commands the page records the outcome in the same shape as ok and refused,
    // plus whether window.webkit exists, and posts the lot to its parent.
    const std::string page =
        "<!doctype html><script>(async () => { const results = [];"
        "for (const [command, args] of [['plugin:autostart|enable', {}],"
        " ['plugin:window|set_always_on_top', {label: 'main', value: true}]]) {"
        " if (!window.niralShell) { results.push({command, ok: false, error: 'no niralShell'});"
        " continue; }"
        " try { const value = await window.niralShell.invoke(command, args);"
        " results.push({command, ok: true, value: value ?? null}); }"
        " catch (error) { results.push({command, ok: false, error: String(error)}); } }"
        "parent.postMessage({frame: 'foreign', handler: typeof window.webkit, results}, '*');"
        "})();</script>";
    // The child hands the page over through the environment and replaces itself with node; 127
    // reports that node could not be started.
    pid_ = fork();
    if (pid_ == 0) {
      setenv("PAGE", page.c_str(), 1);
      execlp("node", "node", "-e", script.c_str(), port_file.c_str(), nullptr);
      _exit(127);
    }
    // Polls for up to 200 × 50ms = 10s; a missing file leaves port_ empty, and url() then returns
    // "".
    for (int i = 0; i < 200 && port_.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::ifstream in(port_file);
      std::getline(in, port_);
    }
  }
  // SIGKILL and then waitpid, so no node process or zombie outlives the test.
  ~OutsideServer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string url() const { return port_.empty() ? "" : "http://127.0.0.1:" + port_; }

 private:
  pid_t pid_ = -1;
  std::string port_;
};

// A stand-in for the system browser: the desktop's default handler of web
// addresses (and of mail and telephone addresses), which notes each address
// it is asked to open.
fs::path install_stand_in_browser(const fs::path& home) {
  // The script appends each address it is given to `launched`. Because run_probe points
  // XDG_DATA_HOME and XDG_CONFIG_HOME into this home, the desktop entry and mimeapps.list written
  // here make it the default handler for http, https, mailto and tel. No file at `launched` means
  // nothing was opened.
  const fs::path launched = home / "browser-launched";
  const fs::path program = home / "bin" / "navegador";
  fs::create_directories(program.parent_path());
  std::ofstream(program) << "#!/bin/sh\necho \"$1\" >> '" << launched.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);
  fs::create_directories(home / "data" / "applications");
  std::ofstream(home / "data" / "applications" / "navegador.desktop")
      << "[Desktop Entry]\nType=Application\nName=Navegador\nExec=" << program.string()
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;"
         "x-scheme-handler/tel;\n";
  fs::create_directories(home / "config");
  std::ofstream(home / "config" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/http=navegador.desktop\n"
         "x-scheme-handler/https=navegador.desktop\nx-scheme-handler/mailto=navegador.desktop\n"
         "x-scheme-handler/tel=navegador.desktop\n";
  return launched;
}

TEST_F(DesktopTest, FramesInsideMainAreRefusedAndMainNeverLeavesTheApplication) {
  OutsideServer outside(home_);
  ASSERT_FALSE(outside.url().empty()) << "the page of another origin did not start";
  const fs::path launched = install_stand_in_browser(home_);

  const auto run = run_probe(home_, "frames " + outside.url());
  ASSERT_TRUE(run.report.is_object()) << "the probe printed no report";
  ASSERT_FALSE(run.report.contains("error")) << run.report["error"];
  const json& frames = run.report["bridge"]["frames"];
  // The srcdoc, data and foreign frames must all lack the message handler, and each of their two
  // calls must be refused by permission.
  for (const char* frame : {"srcdoc", "data", "foreign"}) {
    ASSERT_TRUE(frames.contains(frame)) << frame << " never reported: " << frames;
    EXPECT_EQ(frames[frame]["handler"], "undefined")
        << frame << ": a frame's scripts cannot reach the shell's message handler";
    expect_outcomes(
        frames[frame]["results"],
        {{"plugin:autostart|enable", not_allowed("plugin:autostart|enable")},
         {"plugin:window|set_always_on_top", not_allowed("plugin:window|set_always_on_top")}},
        std::string("frame ") + frame);
  }
  // Enabling start at login would have written into the autostart folder under XDG_CONFIG_HOME, so
  // its absence shows the frame's call had no effect.
  EXPECT_FALSE(fs::exists(home_ / "config" / "autostart")) << "start at login was switched on";
  EXPECT_EQ(run.report["mainOnTop"], false);
  EXPECT_EQ(run.report["bridge"]["top"], ok(false)) << "the top-level document itself may call";
  // A window may not be created at an address outside the application; the refusal names that
  // address.
  EXPECT_EQ(run.report["bridge"]["windowOutside"],
            refused("plugin:webview|create_webview_window: a window may only show the "
                    "application's pages, not " +
                    outside.url() + "/ventana"));

  // A followed link opened in the browser; the script's navigation and the
  // new window went nowhere; "main" still shows the application.
  EXPECT_EQ(run.report["mainAddress"], "niral://localhost/index.html");
  EXPECT_EQ(run.report["windows"], json::array({"main"}));
  std::ifstream opened(launched);
  std::stringstream addresses;
  addresses << opened.rdbuf();
  // Exactly one line: only the followed link reached the handler, so the script's navigation and
  // the new window opened nothing.
  EXPECT_EQ(addresses.str(), outside.url() + "/enlace\n");
}

TEST_F(DesktopTest, AfterAReloadTheShortcutReachesTheNewPagesHandlerExactlyOnce) {
  const auto run = run_probe(home_, "shortcut-reload");
  ASSERT_TRUE(run.report.is_object()) << "the probe printed no report";
  ASSERT_FALSE(run.report.contains("error")) << run.report["error"];
  EXPECT_EQ(run.report["registeredBefore"], true);
  // A registration made by the page before the reload is not reported as registered afterwards.
  EXPECT_EQ(run.report["registeredAfterReload"], false)
      << "the old page's registration does not count for the reloaded page";
  // One press gives exactly one call, to the handler of the reloaded page.
  EXPECT_EQ(run.report["presses"], json::parse(R"([["new", "Pressed"]])"))
      << "one press, one call of the new page's handler, none of another function";
}

TEST_F(DesktopTest, MainStaysOnItsPageWhateverItIsToldToLoad) {
  const fs::path launched = install_stand_in_browser(home_);
  const auto run = run_probe(home_, "navigations");
  ASSERT_TRUE(run.report.is_object()) << "the probe printed no report";
  ASSERT_FALSE(run.report.contains("error")) << run.report["error"];
  // A frame's own document, or the application under another spelling of
  // its host (another origin, so another storage), would leave the window
  // blank or the user's settings seemingly lost.
  for (const char* key : {"aboutBlank", "mailto", "tel", "srcdocScript", "srcdocLink",
                          "upperHostScript", "upperHostLink"}) {
    // Each navigation attempt must leave main on index.html, on the same page without a reload,
    // and with the storage value set before the attempt.
    const json& shown = run.report[key];
    EXPECT_EQ(shown["href"], "niral://localhost/index.html") << key << ": " << shown;
    EXPECT_EQ(shown["samePage"], true) << key << ": the page was left: " << shown;
    EXPECT_EQ(shown["stored"], "antes de salir") << key << ": the page's storage: " << shown;
  }

  std::ifstream opened(launched);
  std::stringstream addresses;
  addresses << opened.rdbuf();
  // Only the mail and telephone addresses reach the handler, once each and in that order; the
  // other attempts open nothing.
  EXPECT_EQ(addresses.str(), "mailto:alguien@example.com\ntel:+34600000000\n")
      << "mail and telephone links go to the system's programs";
}

TEST_F(DesktopTest, AHugeCallIsRefusedAndThePagesOwnCallsAreAnswered) {
  const auto run = run_probe(home_, "big-calls");
  ASSERT_TRUE(run.report.is_object()) << "the probe printed no report";
  ASSERT_FALSE(run.report.contains("error")) << run.report["error"];
  const json& calls = run.report["calls"];
  // The size limit appears in the refusal text itself.
  const json too_large = refused("invalid call: larger than 1048576 bytes");
  EXPECT_EQ(calls["own"], too_large);
  EXPECT_EQ(calls["small"]["ok"], true) << calls["small"];
  // Both of the frame's calls are refused: the huge one for its size, even though a frame's calls
  // are refused by permission anyway.
  EXPECT_EQ(calls["frame"], json::array({too_large, not_allowed("plugin:app|version")}))
      << "a frame's calls are refused, the huge one by its size";
  // Posted to the shell's handler directly, past the page's side: the shell
  // refuses it by itself and answers the next call.
  // The shell's own answers, as the relay reads them: a result as JSON text,
  // a failure as the JSON text of its message.
  const json& direct = run.report["direct"];
  ASSERT_TRUE(direct["huge"]["error"].is_string()) << direct;
  // A failure posted directly is answered as the JSON text of an object whose message is the same
  // refusal text.
  EXPECT_EQ(json::parse(direct["huge"]["error"].get<std::string>(), nullptr, false),
            json({{"message", too_large["error"]}}))
      << direct;
  // A success posted directly carries its result as JSON text, so the version arrives wrapped in
  // escaped quotes.
  EXPECT_EQ(direct["small"], json({{"ok", true}, {"value", "\"0.2.1\""}})) << direct;
}

// The page downloads as "Descargar .md" does: a name longer than the file
// system takes is shortened and saved, and a download folder that cannot
// exist is told in Spanish, not in the engine's words.
TEST_F(DesktopTest, DownloadsAreSavedUnderAShortenedNameOrSayInSpanishWhyNot) {
  fs::create_directories(home_ / "config");
  // The probe's download folder is read from user-dirs.dirs under XDG_CONFIG_HOME and resolves to
  // Descargas inside this home.
  std::ofstream(home_ / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n";
  const fs::path folder = home_ / "Descargas";
  std::string long_name, kept;
  // "ñ" is 2 bytes in UTF-8, so the name is 400 bytes plus ".md". 126 kept characters give 252 + 3
  // = 255 bytes, the longest name the common file systems accept.
  for (int i = 0; i < 200; ++i) long_name += "ñ";
  for (int i = 0; i < 126; ++i) kept += "ñ";

  const auto saved = run_probe(home_, "download '" + long_name + ".md'");
  ASSERT_TRUE(saved.report.is_object()) << "the probe printed no report";
  ASSERT_FALSE(saved.report.contains("error")) << saved.report["error"];
  const fs::path file = folder / (kept + ".md");
  EXPECT_EQ(saved.report["download"]["outcome"], json({{"path", file.string()}}))
      << saved.report["download"];
  EXPECT_EQ(saved.report["download"]["notice"], "Guardado en " + file.string());
  std::ifstream written(file);
  // The file holds exactly what the page downloaded.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "# Reporte");

  // A file where the folder should be.
  fs::remove_all(folder);
  // A regular file at the folder's path, so the download folder can neither be found nor be
  // created.
  std::ofstream(folder) << "no soy una carpeta";
  // From here on, `refused` names this run and hides the helper of the same name.
  const auto refused = run_probe(home_, "download niral-reporte-2026-12-14.md");
  ASSERT_TRUE(refused.report.is_object()) << "the probe printed no report";
  ASSERT_FALSE(refused.report.contains("error")) << refused.report["error"];
  const json& outcome = refused.report["download"]["outcome"];
  EXPECT_EQ(outcome["code"], "missing-folder") << outcome;
  EXPECT_EQ(outcome["folder"], folder.string()) << outcome;
  EXPECT_EQ(refused.report["download"]["notice"],
            "No se pudo guardar la descarga: la carpeta de descargas (" + folder.string() +
                ") no existe y no se puede crear.");
  std::ifstream left(folder);
  // The refused download left the file in the folder's place untouched.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(left), {}), "no soy una carpeta");
}

}  // namespace
