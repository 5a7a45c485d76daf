// Start at login on Linux: an XDG autostart entry named after the application
// identifier, whose Exec line starts this executable.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace niral::plugins {

// One argument of an Exec line, quoted by the desktop-entry rules: arguments
// holding reserved characters go in double quotes with `"`, `` ` ``, `$` and
// `\` escaped, and every `%` is doubled so it is not read as a field code.
std::string quote_exec_argument(std::string_view argument);

// A value of type string as it is written in the file: backslash, newline,
// tab and carriage return escaped.
std::string escape_entry_value(std::string_view value);

// The whole Exec value, each argument quoted, then escaped as a string value.
// Fails when an argument is not UTF-8 text or is empty (a desktop file cannot
// say either).
platform::Result<std::string> exec_value(const std::vector<std::string>& arguments);

// The file's contents for starting `executable` at login under `name`.
platform::Result<std::string> autostart_entry(std::string_view name,
                                              const std::filesystem::path& executable);

// Whether the entry `text` starts this program at login: it has a
// [Desktop Entry] group, is neither hidden (Hidden=true) nor switched off
// (X-GNOME-Autostart-enabled=false), and the program of its Exec line is one
// for which `is_this_program` says yes. An entry that cannot be read counts
// as off.
bool autostart_entry_starts(std::string_view text,
                            const std::function<bool(const std::string&)>& is_this_program);

// The arguments of an Exec value as written in the file: string escapes
// undone, then split by the desktop-entry quoting rules, "%%" read as "%".
// Nothing when the value is malformed (an unclosed quote, a stray escape).
std::optional<std::vector<std::string>> exec_arguments(std::string_view value);

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// $XDG_CONFIG_HOME (only when absolute) else $HOME/.config, then
// "autostart/<identifier>.desktop". Nothing without either variable.
std::optional<std::filesystem::path> autostart_entry_path(std::string_view identifier,
                                                          const EnvironmentLookup& lookup);

}  // namespace niral::plugins
