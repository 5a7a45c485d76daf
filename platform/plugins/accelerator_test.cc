/*
 * Tests parse_accelerator on accepted spellings, on the equality of one shortcut written in
 * different ways, and on rejected text together with the reason given.
 */
#include "platform/plugins/accelerator.h"

#include <gtest/gtest.h>

namespace niral::plugins {
namespace {

// Each case checks the modifier bits, the keysym and the keybinder text; "Alt+CommandOrControl+E"
// shows that the keybinder order does not follow the input order.
TEST(ParseAccelerator, ReadsModifiersAndKeyInAnyCaseAndSpelling) {
  struct Case {
    const char* text;
    uint8_t modifiers;
    const char* key;
    const char* keybinder;
  };
  const Case cases[] = {
      {"CommandOrControl+Alt+E", kControl | kAlt, "E", "<Ctrl><Alt>E"},
      {"cmdorctrl+alt+e", kControl | kAlt, "E", "<Ctrl><Alt>E"},
      {"Alt+CommandOrControl+E", kControl | kAlt, "E", "<Ctrl><Alt>E"},
      {"Ctrl+Shift+F12", kControl | kShift, "F12", "<Ctrl><Shift>F12"},
      {"Super+Space", kSuper, "space", "<Super>space"},
      {"Meta+Option+KeyK", kSuper | kAlt, "K", "<Alt><Super>K"},
      {"Control+Digit5", kControl, "5", "<Ctrl>5"},
      {"F5", 0, "F5", "F5"},
      {"Ctrl+Alt+Delete", kControl | kAlt, "Delete", "<Ctrl><Alt>Delete"},
      {"Shift+ArrowUp", kShift, "Up", "<Shift>Up"},
      {"Ctrl++", kControl, "plus", "<Ctrl>plus"},
      {"Ctrl+Plus", kControl, "plus", "<Ctrl>plus"},
      {"Ctrl+/", kControl, "slash", "<Ctrl>slash"},
      {" Ctrl + Alt + E ", kControl | kAlt, "E", "<Ctrl><Alt>E"},
  };
  // ASSERT ends the test at the first rejected case, because the checks after it dereference the
  // result.
  for (const auto& c : cases) {
    const auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message;
    EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(parsed->key, c.key) << c.text;
    EXPECT_EQ(parsed->to_keybinder(), c.keybinder) << c.text;
  }
}

TEST(ParseAccelerator, SameShortcutWrittenTwoWaysIsEqual) {
  // Both sides are dereferenced without a check, so each text must parse; equality compares only
  // the modifier bits and the keysym.
  EXPECT_EQ(*parse_accelerator("CommandOrControl+Alt+E"), *parse_accelerator("ctrl+ALT+e"));
  EXPECT_NE(*parse_accelerator("Ctrl+Alt+E"), *parse_accelerator("Ctrl+Shift+E"));
}

TEST(ParseAccelerator, RejectsMalformedTextWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // F25 fails the range check and F0 the leading-zero rule; a multi-byte "é" is not a
  // one-character name, so it is an unknown key.
  const Case cases[] = {
      {"", "it is empty"},
      {"   ", "it is empty"},
      {"Ctrl+Alt", "it has no key"},
      {"Ctrl+", "nothing on one side"},
      {"+E", "nothing on one side"},
      {"Ctrl++Alt", "nothing on one side"},
      {"Hyper+E", "unknown modifier \"Hyper\""},
      {"Ctrl+Enterr", "unknown key \"Enterr\""},
      {"Ctrl+F25", "unknown key \"F25\""},
      {"Ctrl+F0", "unknown key \"F0\""},
      {"E+Ctrl", "only the last part may be a key"},
      {"Ctrl+E+F", "only the last part may be a key"},
      {"Ctrl+Control+E", "modifier \"Control\" repeated"},
      {"Ctrl+é", "unknown key"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_accelerator(c.text);
    ASSERT_FALSE(parsed) << "accepted \"" << c.text << "\"";
    // The reason is matched as a substring, so the quoted text and the prefix of the message are
    // not checked.
    EXPECT_NE(parsed.error().message.find(c.reason), std::string::npos)
        << c.text << " gave: " << parsed.error().message;
  }
}

}  // namespace
}  // namespace niral::plugins
