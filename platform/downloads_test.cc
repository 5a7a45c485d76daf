/*
 * Tests free_download_path against a fresh temporary folder for each test. A free name is kept,
 * and a taken one gets " (n)" before its extension, counting up from 1. A dangling link counts as
 * taken. Any suggested name is reduced so that the result stays directly inside the folder,
 * falling back to "descarga" when nothing usable is left.
 */
#include "platform/downloads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace niral::platform {
namespace {

namespace fs = std::filesystem;

class FreeDownloadPath : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so afterwards the pattern names the folder it created.
    char pattern[] = "/tmp/niral-downloads.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The contents do not matter; only the existence of the name does.
  void make(const std::string& name) { std::ofstream(folder_ / name) << "ya estaba"; }

  fs::path folder_;
};

TEST_F(FreeDownloadPath, KeepsAFreeNameAndNumbersATakenOne) {
  EXPECT_EQ(free_download_path(folder_, "niral-reporte-2026-12-14.md"),
            folder_ / "niral-reporte-2026-12-14.md");
  make("niral-reporte-2026-12-14.md");
  EXPECT_EQ(free_download_path(folder_, "niral-reporte-2026-12-14.md"),
            folder_ / "niral-reporte-2026-12-14 (1).md");
  make("niral-reporte-2026-12-14 (1).md");
  EXPECT_EQ(free_download_path(folder_, "niral-reporte-2026-12-14.md"),
            folder_ / "niral-reporte-2026-12-14 (2).md");
  // A dangling link is a taken name too.
  fs::create_symlink(folder_ / "nada", folder_ / "enlace.txt");
  // The number goes between the stem and the extension: "enlace.txt" becomes "enlace (1).txt".
  EXPECT_EQ(free_download_path(folder_, "enlace.txt"), folder_ / "enlace (1).txt");
}

TEST_F(FreeDownloadPath, NeverLeavesTheFolder) {
  const struct {
    const char* suggested;
    const char* expected;
  } cases[] = {
      {"../../.bashrc", ".bashrc"}, {"/etc/passwd", "passwd"}, {"", "descarga"},
      {"..", "descarga"},           {"sub/", "descarga"},      {"sin extensión", "sin extensión"},
  };
  for (const auto& c : cases) {
    // Streaming the suggested name shows which case failed.
    EXPECT_EQ(free_download_path(folder_, c.suggested), folder_ / c.expected) << c.suggested;
  }
}

}  // namespace
}  // namespace niral::platform
