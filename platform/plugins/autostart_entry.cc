/*
 * Writes and reads XDG autostart desktop entries. When writing, each Exec argument is quoted, the
 * arguments are joined by spaces, and the line is escaped as a string value. Reading undoes the
 * two layers in reverse order, value escapes first and quoting second, and autostart_entry_starts
 * applies this to the raw keys of the [Desktop Entry] group. autostart_entry_path derives the
 * file's location from an injected environment lookup.
 */
#include "platform/plugins/autostart_entry.h"

#include <map>
#include <utility>

#include "platform/utf8.h"

namespace niral::plugins {
namespace fs = std::filesystem;

namespace {

// Any of these characters sends an argument down the quoted path of quote_exec_argument.
constexpr std::string_view kReservedCharacters = " \t\n\"'\\><~|&;$*?#()`";

// Used for arguments that need no quotes: "50%" becomes "50%%".
std::string double_percent_signs(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// The string escapes of a value undone: \s, \n, \t, \r and \\.
std::optional<std::string> unescape_entry_value(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    // A backslash as the last character makes the whole value unreadable.
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      // Any other escaped character, such as "\x", rejects the whole value.
      default:
        return std::nullopt;
    }
  }
  return out;
}

// The keys of the [Desktop Entry] group, as written (values not unescaped).
// Nothing without that group.
std::optional<std::map<std::string, std::string, std::less<>>> desktop_entry_keys(
    std::string_view text) {
  std::map<std::string, std::string, std::less<>> keys;
  // in_group follows the current header while found remembers that the group was ever seen, so a
  // group with no keys yields an empty map rather than nothing.
  bool in_group = false;
  bool found = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Lines ending in CR LF are read like LF ones.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_group = line == "[Desktop Entry]";
      found = found || in_group;
      continue;
    }
    if (!in_group) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = line.substr(0, equals);
    // Only spaces around '=' are dropped: "Exec = app" gives the key "Exec" and the value "app".
    std::string_view value = line.substr(equals + 1);
    while (key.ends_with(' ')) key.remove_suffix(1);
    while (value.starts_with(' ')) value.remove_prefix(1);
    // The first of a repeated key counts, as in the readers of session managers.
    keys.emplace(std::string(key), std::string(value));
  }
  if (!found) return std::nullopt;
  return keys;
}

}  // namespace

// Without reserved characters only '%' is doubled, so /usr/bin/app stays as it is; otherwise my
// app becomes "my app" in double quotes, and a$b becomes a\$b inside quotes.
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

// Two layers apply in order: the argument a\b is quoted to "a\\b", and the value escape then
// doubles both of those backslashes, giving four; exec_arguments removes them in reverse order.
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
  // The path is checked before the name, so an empty or non-UTF-8 path is the error reported even
  // when the name is also bad.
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

// Outside quotes a space ends an argument and a run of spaces counts as one; a quote may open
// mid-argument, so ab"c d" gives the single argument abc d, and "" alone gives an empty argument.
std::optional<std::vector<std::string>> exec_arguments(std::string_view value) {
  const auto line = unescape_entry_value(value);
  if (!line) return std::nullopt;
  std::vector<std::string> arguments;
  std::string current;
  bool in_argument = false;
  bool quoted = false;
  for (size_t i = 0; i < line->size(); ++i) {
    const char c = (*line)[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\') {
        if (++i == line->size()) return std::nullopt;
        const char escaped = (*line)[i];
        // Inside quotes a backslash may precede only the four characters that quote_exec_argument
        // escapes.
        if (escaped != '"' && escaped != '`' && escaped != '$' && escaped != '\\') {
          return std::nullopt;
        }
        current += escaped;
      } else {
        current += c;
        // "%%" is read as one '%', and a single '%' is kept.
        if (c == '%' && i + 1 < line->size() && (*line)[i + 1] == '%') ++i;
      }
      continue;
    }
    if (c == ' ') {
      if (in_argument) arguments.push_back(std::exchange(current, {}));
      in_argument = false;
      continue;
    }
    in_argument = true;
    if (c == '"') {
      quoted = true;
    } else {
      current += c;
      if (c == '%' && i + 1 < line->size() && (*line)[i + 1] == '%') ++i;
    }
  }
  if (quoted) return std::nullopt;
  if (in_argument) arguments.push_back(std::move(current));
  return arguments;
}

bool autostart_entry_starts(std::string_view text,
                            const std::function<bool(const std::string&)>& is_this_program) {
  const auto keys = desktop_entry_keys(text);
  if (!keys) return false;
  const auto value_of = [&](std::string_view key) -> std::optional<std::string_view> {
    const auto found = keys->find(key);
    if (found == keys->end()) return std::nullopt;
    return found->second;
  };
  // Values are compared as written, so only exactly "true" hides the entry and only exactly
  // "false" switches it off; a missing key leaves it on.
  if (value_of("Hidden") == "true") return false;
  if (value_of("X-GNOME-Autostart-enabled") == "false") return false;
  const auto exec = value_of("Exec");
  if (!exec) return false;
  const auto arguments = exec_arguments(*exec);
  // Only the first argument, the program, is checked; an Exec value with no arguments counts as
  // off.
  return arguments && !arguments->empty() && is_this_program(arguments->front());
}

std::optional<fs::path> autostart_entry_path(std::string_view identifier,
                                             const EnvironmentLookup& lookup) {
  fs::path config_home;
  // An empty or relative XDG_CONFIG_HOME falls back to HOME, which only has to be non-empty: with
  // HOME=/home/u and the identifier "app" the result is /home/u/.config/autostart/app.desktop.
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
