/*
 * Checks the helpers behind the autostart plugin. exec_value quotes a command line for an Exec=
 * key, and exec_arguments reads one back. autostart_entry builds the whole entry,
 * autostart_entry_starts judges whether an existing entry would start a given program, and
 * autostart_entry_path chooses where the entry lives. Every test is table driven, and each case's
 * name is streamed into its failure messages. The round-trip test feeds exec_value's output
 * straight into exec_arguments, so the two must stay inverse of each other for every listed path.
 * The path test supplies the environment through a lookup function instead of the process
 * environment.
 */
#include "platform/plugins/autostart_entry.h"

#include <gtest/gtest.h>

#include <map>

namespace niral::plugins {
namespace {

// One quoting case: argument is the raw string passed alone to exec_value, and exec is the exact
// text it must return. Raw string literals keep the expected backslashes as they appear in the
// file.
struct QuoteCase {
  const char* name;
  std::string argument;
  std::string exec;  // as written after "Exec=" in the file
};

// Each row checks one rule. A path without reserved characters stays bare, while a space, quote,
// dollar, backtick, backslash, newline, tab or any of ; & | ' ~ # forces double quotes. Percent is
// doubled whether quoted or not, and non-ASCII UTF-8 passes through unchanged.
TEST(ExecValue, QuotesAndEscapesByTheDesktopEntryRules) {
  const QuoteCase cases[] = {
      {"plain path stays bare", "/opt/niral/niral", "/opt/niral/niral"},
      {"space needs quotes", "/home/ana/Mis Apps/niral", R"("/home/ana/Mis Apps/niral")"},
      {"double quote escaped inside quotes", R"(/a"b)", R"("/a\\"b")"},
      {"dollar and backtick escaped", "/a$b`c", R"("/a\\$b\\`c")"},
      // A literal backslash takes four in the file: one layer of quoting, one
      // of string escaping.
      {"backslash", R"(/a\b)", R"("/a\\\\b")"},
      {"percent doubled without quotes", "/opt/100%/niral", "/opt/100%%/niral"},
      {"percent doubled inside quotes", "/opt/100% seguro/x", R"("/opt/100%% seguro/x")"},
      {"reserved without escaping", "/a;b&c|d", R"("/a;b&c|d")"},
      {"single quote is reserved", "/o'neil", R"("/o'neil")"},
      {"tilde and hash are reserved", "/~x#y", R"("/~x#y")"},
      {"newline quoted, then written as \\n", "/a\nb", R"("/a\nb")"},
      {"tab quoted, then written as \\t", "/a\tb", R"("/a\tb")"},
      {"UTF-8 kept", "/home/añá/niral", "/home/añá/niral"},
  };
  for (const auto& c : cases) {
    const auto exec = exec_value({c.argument});
    // ASSERT rather than EXPECT, because dereferencing a failed result on the next line would be
    // invalid; the library's message is printed with the case name.
    ASSERT_TRUE(exec) << c.name << ": " << exec.error().message;
    EXPECT_EQ(*exec, c.exec) << c.name;
  }
}

// Several arguments are joined by single spaces, and only the one holding a blank is quoted. An
// empty list, an empty argument and a byte sequence that is not valid UTF-8 are all refused.
TEST(ExecValue, JoinsArgumentsAndRefusesWhatAFileCannotSay) {
  EXPECT_EQ(*exec_value({"/opt/niral", "--x", "a b"}), R"(/opt/niral --x "a b")");
  EXPECT_FALSE(exec_value({}));
  EXPECT_FALSE(exec_value({""}));
  const auto not_utf8 = exec_value({std::string("/opt/caf\xE9")});
  ASSERT_FALSE(not_utf8);
  // The message must name the cause, so only that phrase is looked for, not the whole text.
  EXPECT_NE(not_utf8.error().message.find("not UTF-8"), std::string::npos);
}

TEST(AutostartEntry, StartsTheExecutableUnderTheApplicationName) {
  const auto entry = autostart_entry("NIRAL by Velkop", "/opt/Mis Apps/niral");
  ASSERT_TRUE(entry);
  // Lines come in a fixed order, and Name= holds the application name verbatim. The executable is
  // quoted by exec_value's rules, so a spaced path appears in double quotes.
  EXPECT_EQ(*entry,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=NIRAL by Velkop\n"
            "Exec=\"/opt/Mis Apps/niral\"\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
}

TEST(ExecArguments, ReadBackWhatExecValueWrites) {
  const std::vector<std::string> paths = {
      "/opt/niral/niral", "/home/ana/Mis Apps/niral", R"(/a"b)", "/a$b`c",
      R"(/a\b)",          "/opt/100% seguro/x",       "/o'neil", "/a\tb",
      "/home/añá/niral",  "/opt/100%/niral",
  };
  for (const auto& path : paths) {
    // Each path, followed by a flag and a spaced argument, is written by exec_value and must parse
    // back to the same three arguments.
    const auto written = exec_value({path, "--x", "a b"});
    ASSERT_TRUE(written) << path;
    EXPECT_EQ(exec_arguments(*written), (std::vector<std::string>{path, "--x", "a b"})) << path;
  }
  // Written by other programs: a blank escaped as \s inside quotes, several
  // blanks between arguments, field codes.
  EXPECT_EQ(exec_arguments(R"("/opt/Mis\sApps/niral")"),
            (std::vector<std::string>{"/opt/Mis Apps/niral"}));
  // Runs of spaces separate arguments and outer blanks vanish; a field code such as %u is kept as
  // an argument of its own, not expanded.
  EXPECT_EQ(exec_arguments("  /usr/bin/otro   %u "),
            (std::vector<std::string>{"/usr/bin/otro", "%u"}));
  // Each must give nullopt: an unclosed quote, a backslash before an ordinary letter outside
  // quotes, the same inside quotes, and a lone trailing backslash.
  for (const char* malformed : {R"("/opt/sin cierre)", R"(/opt/x\q)", R"("/a\b")", "/a\\"}) {
    EXPECT_EQ(exec_arguments(malformed), std::nullopt) << malformed;
  }
}

TEST(AutostartEntry, IsOnOnlyWhenItsMeaningSaysSo) {
  const std::string self = "/home/ana/Mis Apps/niral";
  // The program comparison is injected; is_self matches only the exact path, so an unquoted Exec
  // holding just the part before the space names a different program.
  const auto is_self = [&](const std::string& program) { return program == self; };
  const std::string ours = *autostart_entry("NIRAL", self);
  struct Case {
    const char* name;
    std::string text;
    bool on;
  };
  // Hidden=true or X-GNOME-Autostart-enabled=false turns an entry off even when Exec matches. An
  // entry with no group, no Exec, or an Exec that fails to parse is off. Only the [Desktop Entry]
  // group counts, comment lines are skipped, and blanks around = and CRLF endings are accepted.
  const Case cases[] = {
      {"the entry enable writes", ours, true},
      {"hidden", ours + "Hidden=true\n", false},
      {"hidden=false is not hidden", ours + "Hidden=false\n", true},
      {"switched off",
       "[Desktop Entry]\nType=Application\nExec=\"" + self +
           "\"\nX-GNOME-Autostart-enabled=false\n",
       false},
      {"another program", "[Desktop Entry]\nType=Application\nExec=/usr/bin/otro\n", false},
      {"this program's folder, not the program", "[Desktop Entry]\nExec=/home/ana/Mis\n", false},
      {"no Exec", "[Desktop Entry]\nType=Application\nName=NIRAL\n", false},
      {"malformed Exec", "[Desktop Entry]\nExec=\"" + self + "\n", false},
      {"no group", "Exec=\"" + self + "\"\n", false},
      {"keys of another group do not count",
       "[Desktop Entry]\nExec=\"" + self + "\"\n[Desktop Action x]\nHidden=true\n", true},
      {"comments, blanks around =, CRLF",
       "# nota\r\n[Desktop Entry]\r\nExec = \"" + self + "\"\r\nHidden = false\r\n", true},
      {"empty file", "", false},
      // A key given twice: the first counts, as session managers read it.
      {"hidden, then not", ours + "Hidden=true\nHidden=false\n", false},
      {"not hidden, then hidden", ours + "Hidden=false\nHidden=true\n", true},
      {"switched off, then on",
       "[Desktop Entry]\nExec=\"" + self +
           "\"\nX-GNOME-Autostart-enabled=false\nX-GNOME-Autostart-enabled=true\n",
       false},
      {"this program, then another", "[Desktop Entry]\nExec=\"" + self + "\"\nExec=/usr/bin/otro\n",
       true},
      {"another program, then this one",
       "[Desktop Entry]\nExec=/usr/bin/otro\nExec=\"" + self + "\"\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(autostart_entry_starts(c.text, is_self), c.on) << c.name;
}

// XDG_CONFIG_HOME counts only when absolute; otherwise HOME plus .config is used, and with neither
// set there is no path. The file is the identifier plus .desktop inside an autostart folder.
TEST(AutostartEntryPath, UsesTheXdgConfigFolderWhenAbsolute) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::optional<std::filesystem::path> expected;
  };
  const Case cases[] = {
      {"XDG_CONFIG_HOME",
       {{"XDG_CONFIG_HOME", "/tmp/cfg"}, {"HOME", "/home/ana"}},
       "/tmp/cfg/autostart/do.com.velkop.niral.desktop"},
      {"relative XDG_CONFIG_HOME is ignored",
       {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/ana"}},
       "/home/ana/.config/autostart/do.com.velkop.niral.desktop"},
      {"HOME only",
       {{"HOME", "/home/ana"}},
       "/home/ana/.config/autostart/do.com.velkop.niral.desktop"},
      {"neither", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Reads the case's map, giving nullopt for an unset name just as the plugin maps a null getenv
    // result.
    const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
      const auto found = c.environment.find(std::string(name));
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(autostart_entry_path("do.com.velkop.niral", lookup), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace niral::plugins
