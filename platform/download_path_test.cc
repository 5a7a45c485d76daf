/*
 * Tests the download naming rules: shortened_file_name against a table of limits and encodings,
 * and reserve_download_path against a fresh temporary folder in each test. Files that
 * reserve_download_path creates stay behind, so later calls in the same test see those names as
 * taken. Each expected name is worked out from the 255-byte limit, with the extension kept after
 * the stem and any number placed before the extension.
 */
#include "platform/download_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/utf8.h"

namespace niral::platform {
namespace {

namespace fs = std::filesystem;

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(ShortenedFileName, KeepsTheExtensionAndWholeCharactersWithinTheLimit) {
  // Worked for 255 bytes: ".md" leaves 252 for the stem, and ".txt" leaves 251, which holds 62
  // whole four-byte characters. A leading dot, or more than 16 bytes after the last dot, counts as
  // no extension, so the whole name is cut. ".ñañá" is 8 bytes and stays. Of 250 g's and three
  // blanks, the 252-byte cut keeps two blanks, which are then dropped.
  const struct {
    const char* name;
    std::string given;
    std::string expected;
  } cases[] = {
      {"fits", "niral-reporte-2026-12-14.md", "niral-reporte-2026-12-14.md"},
      {"exactly the limit", repeated("a", 252) + ".md", repeated("a", 252) + ".md"},
      {"ASCII", repeated("a", 300) + ".md", repeated("a", 252) + ".md"},
      // "ñ" takes two bytes: 126 of them fill 252 bytes, the 127th would not fit.
      {"two-byte characters", repeated("ñ", 200) + ".md", repeated("ñ", 126) + ".md"},
      // "€" takes three: 84 fill 252; a cut one byte off a boundary keeps 83.
      {"three-byte characters", "x" + repeated("€", 100) + ".md", "x" + repeated("€", 83) + ".md"},
      {"four-byte characters", repeated("🏢", 70) + ".txt", repeated("🏢", 62) + ".txt"},
      {"no extension", repeated("b", 300), repeated("b", 255)},
      {"a dot only at the start", "." + repeated("c", 300), "." + repeated("c", 254)},
      {"extension of many dots", repeated("d", 300) + ".tar.gz", repeated("d", 252) + ".gz"},
      // What follows the last dot is too long to be an extension: cut as a whole.
      {"long extension", "informe." + repeated("e", 300), "informe." + repeated("e", 247)},
      {"multibyte extension", repeated("f", 300) + ".ñañá", repeated("f", 247) + ".ñañá"},
      {"no blank left at the cut", repeated("g", 250) + "   palabra.md",
       repeated("g", 250) + ".md"},
  };
  for (const auto& c : cases) {
    const std::string shortened = shortened_file_name(c.given);
    EXPECT_EQ(shortened, c.expected) << c.name;
    // Every result must also fit the limit and be valid UTF-8, whatever the table expects.
    EXPECT_LE(shortened.size(), kLongestFileName) << c.name;
    EXPECT_TRUE(is_utf8(shortened)) << c.name;
  }
  // With 10 bytes, ".md" leaves 7, so "informe-largo" is cut to "informe".
  EXPECT_EQ(shortened_file_name("informe-largo.md", 10), "informe.md");
}

class ReserveDownloadPath : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's with a unique suffix and makes the folder, so each test starts with
    // an empty folder that TearDown removes with everything inside.
    char pattern[] = "/tmp/niral-downloads.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  void make(const std::string& name) { std::ofstream(folder_ / name) << "ya estaba"; }
  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
};

TEST_F(ReserveDownloadPath, TakesAFreeNameAndNumbersATakenOneNeverTouchingAnotherFile) {
  const std::string name = "niral-reporte-2026-12-14.md";
  // The first call takes the name as given and leaves an empty file there, so the next call has to
  // number it.
  EXPECT_EQ(*reserve_download_path(folder_, name), folder_ / name);
  EXPECT_TRUE(fs::is_regular_file(folder_ / name));
  EXPECT_EQ(fs::file_size(folder_ / name), 0u);
  EXPECT_EQ(*reserve_download_path(folder_, name), folder_ / "niral-reporte-2026-12-14 (1).md");
  make("niral-reporte-2026-12-14 (2).md");
  // With (2) held by another file, the search goes on to (3). Numbers are not remembered; each one
  // is tried until one is free.
  EXPECT_EQ(*reserve_download_path(folder_, name), folder_ / "niral-reporte-2026-12-14 (3).md");
  EXPECT_EQ(read(folder_ / "niral-reporte-2026-12-14 (2).md"), "ya estaba");
  // A link is a taken name, dangling or not, and what it points to is left alone.
  fs::create_symlink(folder_ / "nada", folder_ / "enlace.txt");
  // O_CREAT with O_EXCL fails with EEXIST on a link even when its target is missing. So the link's
  // name counts as taken, and nothing is created at its target.
  EXPECT_EQ(*reserve_download_path(folder_, "enlace.txt"), folder_ / "enlace (1).txt");
  EXPECT_FALSE(fs::exists(folder_ / "nada"));
}

TEST_F(ReserveDownloadPath, ALongNameIsShortenedAndItsNumberKept) {
  const std::string name = repeated("ñ", 200) + ".md";
  const fs::path first = *reserve_download_path(folder_, name);
  EXPECT_EQ(first, folder_ / (repeated("ñ", 126) + ".md"));
  // The number goes before the extension; the stem gives way to it.
  const fs::path second = *reserve_download_path(folder_, name);
  // " (1).md" takes seven bytes, which leaves 248 for the stem: 124 two-byte characters.
  EXPECT_EQ(second, folder_ / (repeated("ñ", 124) + " (1).md"));
  EXPECT_TRUE(fs::exists(first) && fs::exists(second));
}

TEST_F(ReserveDownloadPath, NeverLeavesTheFolder) {
  const struct {
    const char* suggested;
    const char* expected;
  } cases[] = {
      {"../../.bashrc", ".bashrc"}, {"/etc/passwd", "passwd"}, {"", "descarga"},
      {"..", "descarga (1)"},       {"sub/", "descarga (2)"},  {"sin extensión", "sin extensión"},
  };
  // The cases share one folder and run in order, so each fallback to "descarga" numbers on from
  // the last. ".." and "sub/" (whose last part is empty) become (1) and (2).
  for (const auto& c : cases) {
    EXPECT_EQ(*reserve_download_path(folder_, c.suggested), folder_ / c.expected) << c.suggested;
  }
}

TEST_F(ReserveDownloadPath, SaysWhyWhenTheFolderCannotTakeTheFile) {
  // A missing folder is made, with its parents.
  EXPECT_EQ(*reserve_download_path(folder_ / "Descargas" / "NIRAL", "a.md"),
            folder_ / "Descargas" / "NIRAL" / "a.md");

  make("Descargas-archivo");
  // A file where the folder should be makes create_directories fail, and this is reported as
  // missing-folder; so is a folder asked for beneath that file.
  const auto file_in_place = reserve_download_path(folder_ / "Descargas-archivo", "a.md");
  ASSERT_FALSE(file_in_place);
  EXPECT_EQ(file_in_place.error().code, download_failure::kMissingFolder)
      << file_in_place.error().message;
  const auto under_a_file = reserve_download_path(folder_ / "Descargas-archivo" / "sub", "a.md");
  ASSERT_FALSE(under_a_file);
  EXPECT_EQ(under_a_file.error().code, download_failure::kMissingFolder)
      << under_a_file.error().message;

  // A folder deeper than the system takes cannot be made; under one that is
  // nearly so, a short name fits and a long one does not.
  const auto too_deep =
      reserve_download_path(folder_ / repeated(repeated("h", 200) + "/", 21), "a");
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().code, download_failure::kMissingFolder) << too_deep.error().message;
  // 19 levels of 201 bytes leave room for "a.md" but not for a 253-byte name. That name needs no
  // shortening, so open fails on the length of the whole path, and ENAMETOOLONG maps to
  // unusable-name.
  const fs::path deep = folder_ / repeated(repeated("i", 200) + "/", 19);
  EXPECT_TRUE(reserve_download_path(deep, "a.md"));
  const auto too_long = reserve_download_path(deep, repeated("j", 250) + ".md");
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().code, download_failure::kUnusableName) << too_long.error().message;
}

// Run by a user who may not write in the folder: as the superuser may write
// anywhere, the check runs in a child that gives that up first.
TEST_F(ReserveDownloadPath, SaysSoWhenTheFolderIsReadOnly) {
  // mkdtemp made the folder for its owner alone. It is opened to others here so that the child,
  // once it has given up its rights, can still reach Descargas inside it.
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  const fs::path read_only = folder_ / "Descargas";
  fs::create_directory(read_only);
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ends[0]);
    if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
    const auto reserved = reserve_download_path(read_only, "a.md");
    // The child sends back the error code through the pipe, or "saved", which matches no code.
    const std::string told = reserved ? "saved" : reserved.error().code;
    (void)!::write(ends[1], told.data(), told.size());
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string told(64, '\0');
  const ssize_t got = ::read(ends[0], told.data(), told.size());
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the child could not give up its rights";
  // A failed or empty read leaves told empty, so the comparison fails instead of reading unset
  // bytes.
  told.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  EXPECT_EQ(told, download_failure::kReadOnlyFolder);
  EXPECT_FALSE(fs::exists(read_only / "a.md"));
}

}  // namespace
}  // namespace niral::platform
