/*
 * Parses shortcut text into modifier bits and an X keysym name, and renders that back in the key
 * grabber's form. parse_accelerator splits the text with tokens_of and trims each part. Every part
 * but the last must name a modifier and the last must name a key, and each failure returns an
 * error saying why. Names are lowered before lookup, so spellings differ only by case or alias.
 */
#include "platform/plugins/accelerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

namespace niral::plugins {
namespace {

// Each byte goes through unsigned char first, since std::tolower is undefined for negative values
// other than EOF.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A linear search of the lowered name; several spellings share one bit, so "CmdOrCtrl" and
// "Control" both give kControl.
std::optional<Modifier> modifier_named(std::string_view name) {
  struct Entry {
    std::string_view name;
    Modifier modifier;
  };
  static constexpr std::array<Entry, 13> kModifiers{{
      {"commandorcontrol", kControl},
      {"commandorctrl", kControl},
      {"cmdorcontrol", kControl},
      {"cmdorctrl", kControl},
      {"control", kControl},
      {"ctrl", kControl},
      {"alt", kAlt},
      {"option", kAlt},
      {"shift", kShift},
      {"super", kSuper},
      {"command", kSuper},
      {"cmd", kSuper},
      {"meta", kSuper},
  }};
  const std::string key = lower(name);
  for (const auto& entry : kModifiers) {
    if (entry.name == key) return entry.modifier;
  }
  return std::nullopt;
}

std::optional<std::string> keysym_named(std::string_view name) {
  // A lone letter is upper-cased ("e" gives "E") and a lone digit is kept; other single characters
  // such as "/" fall through to the table below.
  if (name.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(name[0]);
    if (std::isalpha(c)) return std::string(1, static_cast<char>(std::toupper(c)));
    if (std::isdigit(c)) return std::string(1, static_cast<char>(c));
  }
  const std::string key = lower(name);
  // Function keys F1 to F24 need one or two digits with no leading zero: "f12" gives "F12", while
  // "F0", "F05" and "F25" find nothing here and end as unknown keys; at most two digits also keeps
  // std::stoi from overflowing.
  if (key.size() >= 2 && key[0] == 'f') {
    const std::string_view digits = std::string_view(key).substr(1);
    if (std::all_of(digits.begin(), digits.end(),
                    [](unsigned char c) { return std::isdigit(c); }) &&
        digits.size() <= 2 && digits[0] != '0') {
      const int number = std::stoi(std::string(digits));
      if (number >= 1 && number <= 24) return "F" + std::string(digits);
    }
  }
  // Letters and digits also in their keyboard-code spelling ("KeyE", "Digit5").
  if (key.size() == 4 && key.starts_with("key") &&
      std::isalpha(static_cast<unsigned char>(key[3]))) {
    // The length check leaves exactly one letter after "key", so "keye" gives "E"; in the same way
    // "digit5" below gives "5".
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key[3]))));
  }
  if (key.size() == 6 && key.starts_with("digit") &&
      std::isdigit(static_cast<unsigned char>(key[5]))) {
    return std::string(1, key[5]);
  }
  struct Entry {
    std::string_view name;
    std::string_view keysym;
  };
  // Keys are lowered names, including punctuation characters; values are X keysym names, whose
  // case matters ("BackSpace", "Page_Up").
  static constexpr std::array<Entry, 44> kKeys{{
      {"space", "space"},
      {"tab", "Tab"},
      {"enter", "Return"},
      {"return", "Return"},
      {"escape", "Escape"},
      {"esc", "Escape"},
      {"backspace", "BackSpace"},
      {"delete", "Delete"},
      {"del", "Delete"},
      {"insert", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "Page_Up"},
      {"pagedown", "Page_Down"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"arrowup", "Up"},
      {"arrowdown", "Down"},
      {"arrowleft", "Left"},
      {"arrowright", "Right"},
      {"plus", "plus"},
      {"minus", "minus"},
      {"-", "minus"},
      {"=", "equal"},
      {"equal", "equal"},
      {",", "comma"},
      {"comma", "comma"},
      {".", "period"},
      {"period", "period"},
      {"/", "slash"},
      {"slash", "slash"},
      {";", "semicolon"},
      {"semicolon", "semicolon"},
      {"'", "apostrophe"},
      {"quote", "apostrophe"},
      {"[", "bracketleft"},
      {"]", "bracketright"},
      {"\\", "backslash"},
      {"backslash", "backslash"},
      {"`", "grave"},
      {"backquote", "grave"},
      {"printscreen", "Print"},
  }};
  for (const auto& entry : kKeys) {
    if (entry.name == key) return std::string(entry.keysym);
  }
  return std::nullopt;
}

// Splits on '+', reading a '+' that stands where a token should as the key
// itself ("Ctrl++" is Control and the plus key).
std::vector<std::string_view> tokens_of(std::string_view text) {
  std::vector<std::string_view> tokens;
  size_t start = 0;
  // Looping while start equals the size keeps a trailing empty part: "Ctrl+" gives "Ctrl" and "",
  // which the parser rejects.
  while (start <= text.size()) {
    size_t end = text.find('+', start);
    // In "Ctrl++" the first '+' ends "Ctrl" at 4, and the search from 5 finds 5; since 5 + 1
    // equals the size 6, "+" is pushed as the key. In "Ctrl++Alt" that '+' is not last and yields
    // an empty part instead.
    if (end == start && end + 1 == text.size()) {
      tokens.push_back(text.substr(start, 1));
      break;
    }
    if (end == std::string_view::npos) end = text.size();
    tokens.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

// Modifiers always come out as Ctrl, Alt, Shift, Super in that order, whatever order the text
// used, so equal accelerators render alike.
std::string Accelerator::to_keybinder() const {
  std::string text;
  if (modifiers & kControl) text += "<Ctrl>";
  if (modifiers & kAlt) text += "<Alt>";
  if (modifiers & kShift) text += "<Shift>";
  if (modifiers & kSuper) text += "<Super>";
  return text + key;
}

platform::Result<Accelerator> parse_accelerator(std::string_view text) {
  const auto fail = [&](const std::string& why) {
    return platform::make_error("invalid shortcut \"" + std::string(text) + "\": " + why);
  };
  // Whitespace-only text gets its own message here, before splitting would turn it into a single
  // empty part.
  if (trim(text).empty()) return fail("it is empty");
  // The untrimmed text is split and each part is trimmed on its own, so " Ctrl + Alt + E " reads
  // like "Ctrl+Alt+E".
  const auto tokens = tokens_of(text);
  Accelerator accelerator;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view token = tokens[i] == "+" ? tokens[i] : trim(tokens[i]);
    // Adjacent or edge pluses, or only spaces between two of them, give an empty part: "+E",
    // "Ctrl++Alt", "Ctrl+ +E".
    if (token.empty()) return fail("a '+' has nothing on one side");
    const bool last = i + 1 == tokens.size();
    if (!last) {
      const auto modifier = modifier_named(token);
      // The message tells a key placed before the end ("E+Ctrl") apart from a name that is neither
      // a modifier nor a key ("Hyper+E").
      if (!modifier) {
        return fail(keysym_named(token) ? "only the last part may be a key"
                                        : "unknown modifier \"" + std::string(token) + "\"");
      }
      // Different spellings of one modifier set the same bit, so "Ctrl+Control+E" is reported as
      // repeated.
      if (accelerator.modifiers & *modifier) {
        return fail("modifier \"" + std::string(token) + "\" repeated");
      }
      accelerator.modifiers |= *modifier;
      continue;
    }
    if (token == "+") {
      // A lone "+" part comes only from the trailing-plus case of tokens_of, as in "Ctrl++" or "+"
      // by itself.
      accelerator.key = "plus";
    } else if (auto key = keysym_named(token)) {
      accelerator.key = *key;
    } else {
      // A modifier in last place means the key is missing: "Ctrl+Alt" and plain "Ctrl" both get
      // "it has no key".
      return fail(modifier_named(token) ? "it has no key"
                                        : "unknown key \"" + std::string(token) + "\"");
    }
  }
  return accelerator;
}

}  // namespace niral::plugins
