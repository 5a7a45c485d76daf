#include "platform/plugins/autostart_entry.h"

#include "platform/utf8.h"

namespace niral::plugins {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kReservedCharacters = " \t\n\"'\\><~|&;$*?#()`";

std::string double_percent_signs(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

}  // namespace

std::string quote_exec_argument(std::string_view argument) {
  if (argument.find_first_of(kReservedCharacters) == std::string_view::npos) {
    return double_percent_signs(argument);
  }
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  return quoted + "\"";
}

std::string escape_entry_value(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

platform::Result<std::string> exec_value(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return platform::make_error("the Exec line needs a program");
  std::string line;
  for (const auto& argument : arguments) {
    if (argument.empty()) return platform::make_error("an Exec argument cannot be empty");
    if (!platform::is_utf8(argument)) {
      return platform::make_error("the Exec argument \"" + argument + "\" is not UTF-8 text");
    }
    if (!line.empty()) line += ' ';
    line += quote_exec_argument(argument);
  }
  return escape_entry_value(line);
}

platform::Result<std::string> autostart_entry(std::string_view name, const fs::path& executable) {
  auto exec = exec_value({executable.string()});
  if (!exec) return exec.error();
  if (!platform::is_utf8(name))
    return platform::make_error("the application name is not UTF-8 text");
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         escape_entry_value(name) +
         "\n"
         "Exec=" +
         *exec +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::optional<fs::path> autostart_entry_path(std::string_view identifier,
                                             const EnvironmentLookup& lookup) {
  fs::path config_home;
  if (const auto xdg = lookup("XDG_CONFIG_HOME"); xdg && fs::path(*xdg).is_absolute()) {
    config_home = *xdg;
  } else if (const auto home = lookup("HOME"); home && !home->empty()) {
    config_home = fs::path(*home) / ".config";
  } else {
    return std::nullopt;
  }
  return config_home / "autostart" / (std::string(identifier) + ".desktop");
}

}  // namespace niral::plugins
