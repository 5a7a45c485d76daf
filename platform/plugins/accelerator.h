// Global-shortcut accelerators as the page writes them ("CommandOrControl+Alt+E")
// and as the X11 key grabber wants them ("<Ctrl><Alt>E").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace niral::plugins {

enum Modifier : uint8_t {
  kShift = 1 << 0,
  kControl = 1 << 1,
  kAlt = 1 << 2,
  kSuper = 1 << 3,
};

struct Accelerator {
  uint8_t modifiers = 0;  // a set of Modifier bits
  std::string key;        // the X keysym name: "E", "F5", "space", "Return"

  bool operator==(const Accelerator&) const = default;

  // "<Ctrl><Alt>E": the form the key grabber parses.
  std::string to_keybinder() const;
};

// Parses "Modifier+…+Key". Modifier and key names are case-insensitive;
// CommandOrControl is Control here (Command, Cmd and Meta are the Super key).
// Exactly one key is required, and no modifier may appear twice.
platform::Result<Accelerator> parse_accelerator(std::string_view text);

}  // namespace niral::plugins
