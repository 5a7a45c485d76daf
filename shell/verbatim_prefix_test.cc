#include "shell/verbatim_prefix.h"

#include <gtest/gtest.h>

namespace niral::shell {
namespace {

struct StripCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(StripVerbatimPrefix, RemovesOnlyTheDrivePrefixAndKeepsUncPaths) {
  const StripCase cases[] = {
      {"drive path loses the prefix", R"(\\?\C:\Users\ana\AppData)", R"(C:\Users\ana\AppData)"},
      {"verbatim UNC keeps the prefix", R"(\\?\UNC\server\share)", R"(\\?\UNC\server\share)"},
      {"lower-case unc is not UNC", R"(\\?\unc\server\share)", R"(unc\server\share)"},
      {"mixed-case Unc is not UNC", R"(\\?\Unc\x)", R"(Unc\x)"},
      {"prefix alone leaves an empty path", R"(\\?\)", ""},
      {"too short to hold the prefix", R"(\\?)", R"(\\?)"},
      {"device prefix is not verbatim", R"(\\.\C:\x)", R"(\\.\C:\x)"},
      {"ordinary POSIX path unchanged", "/home/ana/.local/share", "/home/ana/.local/share"},
      {"empty path unchanged", "", ""},
      {"prefix not at the start", R"(C:\\?\x)", R"(C:\\?\x)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strip_verbatim_prefix(c.input).native(), c.expected) << c.name;
  }
}

TEST(StripVerbatimPrefix, NonUtf8TextIsDecodedWithReplacementCharacters) {
  // Stripping rebuilds the path from its decoded text, so bytes that are not
  // UTF-8 come back as U+FFFD; a path without the prefix keeps its raw bytes.
  EXPECT_EQ(strip_verbatim_prefix(std::string("\\\\?\\C:\\caf\xE9")).native(),
            "C:\\caf\xEF\xBF\xBD");
  EXPECT_EQ(strip_verbatim_prefix(std::string("/tmp/caf\xE9")).native(), "/tmp/caf\xE9");
  // An undecodable byte right after the prefix is not "UNC".
  EXPECT_EQ(strip_verbatim_prefix(std::string("\\\\?\\\xFFUNC")).native(), "\xEF\xBF\xBDUNC");
}

}  // namespace
}  // namespace niral::shell
