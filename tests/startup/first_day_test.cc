// What a new user meets in the real window on a fresh home folder: the
// page's dialogs as the program's own, downloads in the download folder,
// and the compact window showing the main window's simulated world.
#include "tests/startup/startup_fixture.h"

namespace niral::startup_test {
namespace {

// Runs the probe build in a scratch home and drives its page through numbered step files. Each
// step's outcome, like every other recorded event, is read back by waiting on the report.
class FirstDayTest : public StartupTest {
 protected:
  // A fresh home whose download folder (XDG) is "Descargas", and the
  // program's test build started on it with the shell's own dialogs.
  pid_t start_program() {
    // Both folders live under scratch_, so the home and its settings start empty apart from the
    // download-folder setting written below.
    home_ = scratch_ / "home";
    const fs::path config = scratch_ / "config";
    fs::create_directories(home_);
    fs::create_directories(config);
    // The XDG user-dirs file in XDG_CONFIG_HOME sets the download folder to $HOME/Descargas, which
    // the download test expects.
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n";
    auto environment = probe_environment();
    environment.push_back("NIRAL_TEST_STEPS=" + steps_path().string());
    environment.push_back("NIRAL_TEST_SHELL_DIALOGS=1");
    environment.push_back("HOME=" + home_.string());
    environment.push_back("XDG_CONFIG_HOME=" + config.string());
    const pid_t pid = spawn({NIRAL_STARTUP_PROBE}, environment, "probe");
    // A probe that started but never reported "settled" also yields -1, so
    // ASSERT_GT(start_program(), 0) fails for either problem.
    if (pid > 0 && !wait_for_report(event("settled"))) return -1;
    return pid;
  }

  // Starts a step without waiting for it: it may wait for the user.
  int start_step(const std::string& script, const std::string& window = "main") {
    // Numbers start at 1 for each fixture object and are never reused, so each report line can be
    // matched to its own step.
    const int number = ++steps_taken_;
    fs::create_directories(steps_path());
    // The script is written under a draft name and then renamed, so a file named after the number
    // only ever appears complete.
    const fs::path draft = steps_path() / "borrador";
    std::ofstream(draft) << json{{"script", script}, {"window", window}}.dump();
    fs::rename(draft, steps_path() / (std::to_string(number) + ".json"));
    return number;
  }

  std::optional<json> step_report(int number) const {
    return wait_for_report([number](const json& line) {
      // The value() defaults keep report lines that lack an event or step field from throwing.
      return line.value("event", "") == "step" && line.value("step", 0) == number;
    });
  }

  std::optional<json> step(const std::string& script, const std::string& window = "main") {
    return step_report(start_step(script, window));
  }

  // The `count`-th dialog window the shell showed, once it is there.
  std::optional<json> native_dialog(std::size_t count) const {
    // The report is rescanned from the start on every try, so count is 1-based over all dialogs of
    // the run: count 3 means the third native-dialog event. Once kStartLimit passes, it gives
    // nullopt.
    std::optional<json> found;
    wait_until(
        [&] {
          std::size_t seen = 0;
          for (const auto& line : report()) {
            if (event("native-dialog")(line) && ++seen == count) found = line;
          }
          return found.has_value();
        },
        kStartLimit);
    return found;
  }

  // Presses `keys` in the dialog window, through the X server as a user does.
  static void answer_dialog(const std::string& keys) {
    ::system(("xdotool search --onlyvisible --name '^NIRAL$' windowactivate --sync"
              " >/dev/null 2>&1 && xdotool key --delay 50 " +
              keys + " >/dev/null 2>&1")
                 .c_str());
  }

  static void screenshot(const std::string& name) {
    // The whole X screen is captured with import. A failed capture is ignored and does not fail
    // the test.
    fs::create_directories(NIRAL_SCREENSHOT_DIR);
    ::system(
        ("import -window root '" + (fs::path(NIRAL_SCREENSHOT_DIR) / name).string() + "'").c_str());
  }

  // Set by start_program; the tests build their expected paths from it.
  fs::path home_;
};

TEST_F(FirstDayTest, PageDialogsAreTheProgramsOwnAndCancelAnswersNo) {
  ASSERT_GT(start_program(), 0) << read_file(report_path());
  // The same text is both the argument of confirm() and the message the dialog must show.
  const std::string retire = "¿Retirar a Lucía? Deja de trabajar; su historial se conserva.";
  const json confirm_facts = {{"title", "NIRAL"},
                              {"modal", true},
                              {"parent", kTitle},
                              {"message", retire},
                              {"buttons", {"Cancelar", "Aceptar"}}};
  // The event name, process id and time differ from run to run, so only the remaining fields are
  // compared.
  const auto facts = [](const json& line) {
    json kept = line;
    for (const char* noise : {"event", "pid", "at"}) kept.erase(noise);
    return kept;
  };

  // Escape and "Cancelar" answer no; Return takes "Aceptar".
  const struct {
    std::string keys;
    json answer;
  } confirms[] = {{"Escape", false}, {"shift+Tab Return", false}, {"Return", true}};
  // Counts dialogs over the whole test, because native_dialog counts from the start of the report.
  // Each step that opens a dialog must bump it once.
  std::size_t shown = 0;
  for (const auto& c : confirms) {
    // Dumping the JSON string gives a quoted, escaped literal that is also valid JavaScript. The
    // step is only started here, because confirm() blocks until it is answered.
    const int number = start_step("return confirm(" + json(retire).dump() + ");");
    const auto dialog = native_dialog(++shown);
    ASSERT_TRUE(dialog) << "no dialog of the shell showed: " << read_file(report_path());
    EXPECT_EQ(facts(*dialog), confirm_facts);
    if (shown == 1) screenshot("dialogo-confirmar.png");
    answer_dialog(c.keys);
    // The step's report comes only after the dialog is answered, so it is awaited after the keys
    // are sent.
    const auto result = step_report(number);
    ASSERT_TRUE(result) << "the confirm was never answered";
    EXPECT_EQ((*result)["result"], c.answer) << c.keys;
  }

  // A prompt gives the text typed, or nothing when cancelled.
  int number = start_step("return prompt('Nombre del piso', 'Tienda');");
  auto dialog = native_dialog(++shown);
  ASSERT_TRUE(dialog);
  EXPECT_EQ((*dialog)["buttons"], json({"Cancelar", "Aceptar"}));
  screenshot("dialogo-preguntar.png");
  // End leaves the cursor after the default "Tienda", so the typed keys make "Tienda online".
  answer_dialog("End space o n l i n e Return");
  EXPECT_EQ(step_report(number).value_or(json())["result"], "Tienda online");
  number = start_step("return prompt('Nombre del piso', 'Tienda');");
  ASSERT_TRUE(native_dialog(++shown));
  answer_dialog("Escape");
  // A cancelled prompt returns null, and the report carries it as JSON null.
  EXPECT_EQ(step_report(number).value_or(json())["result"], nullptr);

  // alert() returns nothing, so the script returns its own value to show it ran on after the
  // dialog closed.
  number = start_step("alert('No se pudo leer esa imagen.'); return 'visto';");
  dialog = native_dialog(++shown);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(facts(*dialog), json({{"title", "NIRAL"},
                                  {"modal", true},
                                  {"parent", kTitle},
                                  {"message", "No se pudo leer esa imagen."},
                                  {"buttons", {"Aceptar"}}}));
  screenshot("dialogo-aviso.png");
  answer_dialog("Return");
  EXPECT_EQ(step_report(number).value_or(json())["result"], "visto");
}

TEST_F(FirstDayTest, DownloadsGoToTheDownloadFolderNeverOverAnotherFileAndThePageSaysWhere) {
  ASSERT_GT(start_program(), 0) << read_file(report_path());
  // Downloaded twice under the same name, as "Descargar .md" does it.
  const auto saved = step(R"js(
    const outcomes = [];
    for (const text of ["primero", "segundo"]) {
      const heard = new Promise((resolve) => {
        const stop = window.niralShell.listen("download", ({ payload }) => { stop(); resolve(payload); });
      });
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([text], { type: "text/markdown;charset=utf-8" }));
      link.download = "niral-reporte-2026-12-14.md";
      document.body.appendChild(link);
      link.click();
      link.remove();
      outcomes.push(await heard);
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
    return { outcomes, notice: document.querySelector(".notice-toast")?.textContent ?? null };
  )js");
  // The script waits for each "download" event before clicking the next link, so the two saves
  // happen in order. It then pauses 200 ms so the notice can show.
  ASSERT_TRUE(saved) << read_file(report_path());
  const fs::path folder = home_ / "Descargas";
  const fs::path first = folder / "niral-reporte-2026-12-14.md";
  // The second save under the same name gets " (1)" before the extension instead of replacing the
  // first file.
  const fs::path second = folder / "niral-reporte-2026-12-14 (1).md";
  EXPECT_EQ((*saved)["result"]["outcomes"],
            json({{{"path", first.string()}}, {{"path", second.string()}}}))
      << saved->dump();
  EXPECT_EQ(read_file(first), "primero");
  EXPECT_EQ(read_file(second), "segundo");
  // Nothing may land directly in the home folder.
  EXPECT_FALSE(fs::exists(home_ / "niral-reporte-2026-12-14.md"));
  // The notice names the path of the latest save.
  EXPECT_EQ((*saved)["result"]["notice"], "Guardado en " + second.string());
  screenshot("descarga-guardada.png");
}

TEST_F(FirstDayTest, FoldersAreProposedUnderTheHomeFolderAndTextsNameThisDesktop) {
  ASSERT_GT(start_program(), 0) << read_file(report_path());
  // The script opens the new-floor dialog and sets the name through the input's native value
  // setter plus an input event, so the page's own handlers see the change. It then reads the
  // proposed folder, closes the dialog, and opens "Avisos", going through the "Más" menu when the
  // button is not shown directly.
  const auto shown = step(R"js(
    const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const button = (text) => [...document.querySelectorAll("button")].find((b) => b.textContent.trim().startsWith(text));
    const field = (label) => [...document.querySelectorAll(".field")].find((f) => f.textContent.includes(label))?.querySelector("input");
    button("Más ▾").click();
    await pause(100);
    button("+ Nuevo piso").click();
    await pause(200);
    const name = document.querySelector('input[placeholder="Cliente nuevo"]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(name, "Tienda online");
    name.dispatchEvent(new Event("input", { bubbles: true }));
    await pause(200);
    const folder = field("Carpeta del piso");
    const newFloor = { value: folder?.value ?? null, placeholder: folder?.placeholder ?? null };
    document.querySelector('.dialog-close').click();
    await pause(100);
    await pause(300);
    if (!button("Avisos")) button("Más ▾").click();
    await pause(200);
    button("Avisos").click();
    await pause(200);
    return { home: window.niralShell.home, newFloor, title: document.querySelector('[role="dialog"]')?.getAttribute("aria-label") };
  )js");
  // A step that timed out or returned no result fails here, showing whatever report it had.
  ASSERT_TRUE(shown && shown->contains("result")) << shown.value_or(json()).dump();
  const json result = (*shown)["result"];
  EXPECT_EQ(result["home"], home_.string()) << shown->dump();
  // A name of "Tienda online" becomes the folder dev/tienda-online under the home folder, while
  // the empty field proposes dev/cliente.
  EXPECT_EQ(result["newFloor"]["value"], (home_ / "dev" / "tienda-online").string());
  EXPECT_EQ(result["newFloor"]["placeholder"], (home_ / "dev" / "cliente").string());
  EXPECT_EQ(result["title"], "Avisos del escritorio");
  screenshot("avisos-del-escritorio.png");
}

TEST_F(FirstDayTest, CompactWindowShowsTheMainWindowsSimulatedWorld) {
  ASSERT_GT(start_program(), 0) << read_file(report_path());
  // Opens a second window labelled "compacto"; later steps name that label to run in it.
  ASSERT_TRUE(step(R"js(
    await window.niralShell.invoke("plugin:webview|create_webview_window", {
      options: { label: "compacto", url: "/?compact", title: "NIRAL · compacto", width: 380, height: 640 },
    });
    return true;
  )js"));
  // Reads the first chip of the compact header and every floor title of the compact window.
  const std::string compact_view = R"js(
    const texts = (selector) => [...document.querySelectorAll(selector)].map((e) => e.textContent);
    return { source: texts(".compact-header .chip")[0] ?? null, floors: texts(".compact-title") };
  )js";
  json compact;
  ASSERT_TRUE(wait_until(
      [&] {
        // A missing step gives null through value_or, so the loop retries until the window has
        // loaded and its source reads "simulador".
        compact = step(compact_view, "compacto").value_or(json())["result"];
        return compact.is_object() && compact["source"] == "simulador";
      },
      kStartLimit))
      << compact.dump();

  // A floor made in the main window shows in the compact window: one world.
  ASSERT_EQ(step(R"js(
    const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const button = (text) => [...document.querySelectorAll("button")].find((b) => b.textContent.trim().startsWith(text));
    button("Más ▾").click();
    await pause(100);
    button("+ Nuevo piso").click();
    await pause(200);
    const name = document.querySelector('input[placeholder="Cliente nuevo"]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(name, "Piso de prueba");
    name.dispatchEvent(new Event("input", { bubbles: true }));
    await pause(200);
    button("Crear piso").click();
    return "creado";
  )js")
                .value_or(json())["result"],
            "creado");
  // The floor is made through the main window's own buttons. The compact window is then polled for
  // up to 20 seconds until one of its floor titles contains that name.
  EXPECT_TRUE(wait_until(
      [&] {
        compact = step(compact_view, "compacto").value_or(json())["result"];
        // A non-object result means no floors yet, so the check runs over an empty array.
        const json floors = compact.is_object() ? compact["floors"] : json::array();
        return std::any_of(floors.begin(), floors.end(), [](const json& title) {
          return title.get<std::string>().find("Piso de prueba") != std::string::npos;
        });
      },
      20s))
      << compact.dump();
  EXPECT_EQ(compact["source"], "simulador");
  screenshot("compacto-mismo-mundo.png");
}

TEST_F(FirstDayTest, AnOpenListCountsAsTheProgramInFront) {
  ASSERT_GT(start_program(), 0) << read_file(report_path());
  std::string main_id;
  // Polls until find_program_window returns a non-empty window id.
  ASSERT_TRUE(wait_until([&] { return !(main_id = find_program_window()).empty(); }, kStartLimit));
  ::system(("xdotool windowactivate --sync " + main_id + " >/dev/null 2>&1").c_str());
  // Compares the page's own focus with the shell's answer about whether the program is in front.
  const std::string in_front = R"js(
    return { page: document.hasFocus(), program: await window.niralShell.invoke("plugin:notification|app_in_front") };
  )js";
  EXPECT_EQ(step(in_front).value_or(json())["result"], json({{"page", true}, {"program", true}}));

  // The floor list of the top bar, opened as a user does: its list takes the
  // focus from the page, yet the program is still in front.
  const json list = step(R"js(
    const r = document.querySelector(".top-bar select, header select, select").getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
  )js")
                        .value_or(json())["result"];
  // The step gives the centre of the select in page coordinates, and the click below uses them
  // relative to the main window.
  ASSERT_TRUE(list.is_object()) << read_file(report_path());
  ::system(("xdotool mousemove --window " + main_id + " " + std::to_string(list["x"].get<int>()) +
            " " + std::to_string(list["y"].get<int>()) + " click 1 >/dev/null 2>&1")
               .c_str());
  // Gives the opened list time to show before the screenshot and the check.
  std::this_thread::sleep_for(1s);
  screenshot("lista-abierta.png");
  EXPECT_EQ(step(in_front).value_or(json())["result"]["program"], true);

  // Another program in front: the program is not.
  ::system("xdotool key Escape >/dev/null 2>&1");
  // xmessage serves as a separate program whose window can take the front.
  ASSERT_GT(spawn({"/usr/bin/xmessage", "-name", "otra", "otra ventana"}, {}, "otra"), 0);
  ASSERT_TRUE(wait_until(
      [&] {
        // xdotool prints one window id per line. The first visible match is activated, and it
        // counts only once it has become the active window.
        const auto ids = lines_of(capture("xdotool search --onlyvisible --name '^otra$'"));
        if (ids.empty()) return false;
        ::system(("xdotool windowactivate --sync " + ids.front() + " >/dev/null 2>&1").c_str());
        return active_window() == ids.front();
      },
      20s));
  // With another window in front, both the page focus and the program's answer must be false.
  EXPECT_EQ(step(in_front).value_or(json())["result"], json({{"page", false}, {"program", false}}));
}

// The notifications the stand-in service was shown so far.
std::vector<json> notifications_in(const fs::path& log) {
  std::vector<json> shown;
  for (const auto& line : lines_of(read_file(log))) {
    // Parsing without exceptions turns non-JSON lines into discarded values, so they are skipped.
    // Only objects with a summary count as notifications.
    const json parsed = json::parse(line, nullptr, false);
    if (parsed.is_object() && parsed.contains("summary")) shown.push_back(parsed);
  }
  return shown;
}

TEST_F(FirstDayTest, NotificationsComeOnlyWhileAnotherProgramIsInFrontAndAFewAMinute) {
  const fs::path log = scratch_ / "avisos.jsonl";
  ASSERT_GT(spawn({NIRAL_NOTIFICATION_LISTENER, log.string()}, {}, "avisos"), 0);
  // Waiting for "ready" in the log means the listener is up before the program can send anything.
  ASSERT_TRUE(wait_until([&] { return read_file(log).find("ready") != std::string::npos; }, 10s));
  ASSERT_GT(start_program(), 0) << read_file(report_path());
  std::string main_id;
  ASSERT_TRUE(wait_until([&] { return !(main_id = find_program_window()).empty(); }, kStartLimit));

  // The simulated building asks for approvals, fails and finishes turns all
  // the time; with the program in front nothing of it becomes a notification.
  ::system(("xdotool windowactivate --sync " + main_id + " >/dev/null 2>&1").c_str());
  // The quiet period below only means something if the main window really is active.
  ASSERT_EQ(active_window(), main_id);
  // Twenty seconds of simulated activity with the program in front must produce no notification.
  std::this_thread::sleep_for(20s);
  EXPECT_EQ(notifications_in(log), std::vector<json>{});

  // Another program in front: notifications, merged, counted over a minute.
  ASSERT_GT(spawn({"/usr/bin/xmessage", "-name", "otra", "otra ventana"}, {}, "otra"), 0);
  std::string other;
  ASSERT_TRUE(wait_until(
      [&] {
        const auto ids = lines_of(capture("xdotool search --onlyvisible --name '^otra$'"));
        if (ids.empty()) return false;
        other = ids.front();
        ::system(("xdotool windowactivate --sync " + other + " >/dev/null 2>&1").c_str());
        return active_window() == other;
      },
      20s));
  // Notifications logged before the minute starts are subtracted, so only those shown while the
  // program is away are counted.
  const auto away_since = notifications_in(log).size();
  std::this_thread::sleep_for(60s);
  const auto shown = notifications_in(log).size() - away_since;
  screenshot("avisos-fuera.png");
  // One at once, then at most one every ten seconds: never more than seven a minute.
  EXPECT_GE(shown, 1u) << read_file(log);
  // One right away plus at most one per ten seconds over sixty seconds allows seven at most.
  EXPECT_LE(shown, 7u) << read_file(log);
}

}  // namespace
}  // namespace niral::startup_test
