/*
 * Turns the JSON options a page sends for a new window into a WindowConfig. Each helper reads one
 * key into its config field and leaves that field as it was when the key is absent. Every read
 * runs before any result is checked, and the label check comes last. So the error returned belongs
 * to the first failing key in the order of the reads array, or else to an empty label.
 */
#include "platform/window_options.h"

#include <string>

namespace niral::platform {
namespace {

using nlohmann::json;

// A key that is present but holds anything other than true or false is an error, including null.
Result<void> read_bool(const json& options, const char* key, bool& out) {
  if (!options.contains(key)) return {};
  if (!options[key].is_boolean())
    return make_error(std::string("option ") + key + " must be true or false");
  out = options[key].get<bool>();
  return {};
}

// Accepts any JSON number from 1 to 100000 and truncates it, so 380.9 gives 380 and 0.5 is
// rejected. A bool or string fails the is_number check.
Result<void> read_size(const json& options, const char* key, int& out) {
  if (!options.contains(key)) return {};
  const auto& value = options[key];
  if (!value.is_number() || value.get<double>() < 1 || value.get<double>() > 100000) {
    return make_error(std::string("option ") + key + " must be a size in pixels");
  }
  out = static_cast<int>(value.get<double>());
  return {};
}

// Null counts as absent, so the field stays empty. is_size selects the read_size bounds. Without
// it, any number is truncated to int with no range check.
Result<void> read_optional_number(const json& options, const char* key, std::optional<int>& out,
                                  bool is_size) {
  if (!options.contains(key) || options[key].is_null()) return {};
  int value = 0;
  if (is_size) {
    if (auto read = read_size(options, key, value); !read) return read;
  } else {
    if (!options[key].is_number())
      return make_error(std::string("option ") + key + " must be a number");
    value = static_cast<int>(options[key].get<double>());
  }
  out = value;
  return {};
}

Result<void> read_string(const json& options, const char* key, std::string& out) {
  if (!options.contains(key)) return {};
  if (!options[key].is_string()) return make_error(std::string("option ") + key + " must be text");
  out = options[key].get<std::string>();
  return {};
}

}  // namespace

Result<WindowConfig> window_config_from_options(const json& options) {
  if (!options.is_object()) return make_error("the window options must be an object");
  WindowConfig config;
  // Label and title start empty whatever WindowConfig holds by default, so an absent label fails
  // the check below and an absent title stays empty.
  config.label.clear();
  config.title.clear();
  // A label of 7 together with a width of "wide" reports the label, because the label is read
  // first.
  const Result<void> reads[] = {
      read_string(options, "label", config.label),
      read_string(options, "url", config.url),
      read_string(options, "title", config.title),
      read_size(options, "width", config.width),
      read_size(options, "height", config.height),
      read_optional_number(options, "minWidth", config.min_width, true),
      read_optional_number(options, "minHeight", config.min_height, true),
      read_optional_number(options, "maxWidth", config.max_width, true),
      read_optional_number(options, "maxHeight", config.max_height, true),
      read_optional_number(options, "x", config.x, false),
      read_optional_number(options, "y", config.y, false),
      read_bool(options, "center", config.center),
      read_bool(options, "resizable", config.resizable),
      read_bool(options, "maximizable", config.maximizable),
      read_bool(options, "minimizable", config.minimizable),
      read_bool(options, "closable", config.closable),
      read_bool(options, "focus", config.focus),
      read_bool(options, "visible", config.visible),
      read_bool(options, "decorations", config.decorations),
      read_bool(options, "fullscreen", config.fullscreen),
      read_bool(options, "maximized", config.maximized),
      read_bool(options, "alwaysOnTop", config.always_on_top),
      read_bool(options, "skipTaskbar", config.skip_taskbar),
  };
  for (const auto& read : reads) {
    if (!read) return read.error();
  }
  // Checked after the reads, since read_string accepts "" and only rejects a value that is not a
  // string.
  if (config.label.empty()) return make_error("option label is required");
  return config;
}

}  // namespace niral::platform
