/*
 * Pairs inputs with the exact output expected from utf8_lossy, and checks that is_utf8 rejects the
 * same malformed inputs.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace niral::platform {
namespace {

struct Utf8Case {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(Utf8Lossy, ReplacesEachMalformedSequenceOnce) {
  // Traced: C0 never leads and AF is then a lone continuation, so there are two replacements. In
  // F4 90 80 80, 90 is above the F4 limit, so each of the four bytes is replaced alone.
  const Utf8Case cases[] = {
      {"ascii", "abc", "abc"},
      {"two-byte letter kept", "\xC3\xB1", "\xC3\xB1"},
      {"four-byte emoji kept", "\xF0\x9F\x8F\xA2", "\xF0\x9F\x8F\xA2"},
      {"lone continuation byte", "a\x80z", "a\xEF\xBF\xBDz"},
      {"truncated three-byte sequence is one replacement", "a\xE2\x82z", "a\xEF\xBF\xBDz"},
      {"overlong encoding of '/'", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate half", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"sequence cut by the end", "ok\xF0\x9F", "ok\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.input), c.expected) << c.name;
}

TEST(IsUtf8, AcceptsWellFormedTextOnly) {
  EXPECT_TRUE(is_utf8(""));
  EXPECT_TRUE(is_utf8("Diseño \xF0\x9F\x8F\xA2"));
  // The same malformed inputs as above, so is_utf8 and utf8_lossy are held to one definition of
  // well-formed.
  for (const char* bad : {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "ok\xF0\x9F"}) {
    EXPECT_FALSE(is_utf8(bad)) << bad;
  }
}

}  // namespace
}  // namespace niral::platform
