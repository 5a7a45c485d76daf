#include "platform/plugins/autostart_entry.h"

#include <gtest/gtest.h>

#include <map>

namespace niral::plugins {
namespace {

struct QuoteCase {
  const char* name;
  std::string argument;
  std::string exec;  // as written after "Exec=" in the file
};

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
    ASSERT_TRUE(exec) << c.name << ": " << exec.error().message;
    EXPECT_EQ(*exec, c.exec) << c.name;
  }
}

TEST(ExecValue, JoinsArgumentsAndRefusesWhatAFileCannotSay) {
  EXPECT_EQ(*exec_value({"/opt/niral", "--x", "a b"}), R"(/opt/niral --x "a b")");
  EXPECT_FALSE(exec_value({}));
  EXPECT_FALSE(exec_value({""}));
  const auto not_utf8 = exec_value({std::string("/opt/caf\xE9")});
  ASSERT_FALSE(not_utf8);
  EXPECT_NE(not_utf8.error().message.find("not UTF-8"), std::string::npos);
}

TEST(AutostartEntry, StartsTheExecutableUnderTheApplicationName) {
  const auto entry = autostart_entry("NIRAL by Velkop", "/opt/Mis Apps/niral");
  ASSERT_TRUE(entry);
  EXPECT_EQ(*entry,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=NIRAL by Velkop\n"
            "Exec=\"/opt/Mis Apps/niral\"\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
}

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
