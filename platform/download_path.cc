#include "platform/download_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace niral::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFallbackName = "descarga";
// Longer than this, what follows the last dot is no extension anyone relies on.
constexpr std::size_t kLongestKeptExtension = 16;
// Past this many files of one name, something other than numbering is wrong.
constexpr int kMostNumbers = 10000;

struct NameParts {
  std::string_view stem;
  std::string_view extension;  // with its dot; may be empty
};

NameParts split_name(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kLongestKeptExtension) {
    return {name, {}};
  }
  return {name.substr(0, dot), name.substr(dot)};
}

// The largest length up to `length` that does not end inside a UTF-8 character.
std::size_t whole_characters(std::string_view text, std::size_t length) {
  if (length >= text.size()) return text.size();
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

// `stem` followed by `tail`, the stem cut so the whole takes at most
// `max_bytes` (a cut stem loses the blanks it then ends with).
std::string fitted(std::string_view stem, std::string_view tail, std::size_t max_bytes) {
  if (stem.size() + tail.size() <= max_bytes) return std::string(stem) + std::string(tail);
  const std::size_t room = tail.size() < max_bytes ? max_bytes - tail.size() : 0;
  std::string_view cut = stem.substr(0, whole_characters(stem, room));
  while (cut.size() > 1 && cut.back() == ' ') cut.remove_suffix(1);
  return std::string(cut) + std::string(tail);
}

std::size_t longest_name_in(const fs::path& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? std::min(static_cast<std::size_t>(limit), kLongestFileName) : kLongestFileName;
}

std::string_view cause_of(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return download_failure::kReadOnlyFolder;
    case ENOENT:
    case ENOTDIR:
      return download_failure::kMissingFolder;
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL:
      return download_failure::kUnusableName;
    default:
      return download_failure::kFailed;
  }
}

Error failure(std::string_view code, std::string message) {
  return Error{std::move(message), std::string(code)};
}

}  // namespace

std::string shortened_file_name(std::string_view name, std::size_t max_bytes) {
  const auto [stem, extension] = split_name(name);
  return fitted(stem, extension, max_bytes);
}

Result<fs::path> reserve_download_path(const fs::path& folder, std::string_view suggested) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder, error)) {
    return failure(download_failure::kMissingFolder, "the download folder " + folder.string() +
                                                         " is missing and cannot be made" +
                                                         (error ? ": " + error.message() : ""));
  }
  std::string name = fs::path(std::string(suggested)).filename().string();
  if (name.empty() || name == "." || name == "..") name = kFallbackName;
  const auto [stem, extension] = split_name(name);
  const std::size_t max_bytes = longest_name_in(folder);
  for (int number = 0; number <= kMostNumbers; ++number) {
    const std::string tail = number == 0
                                 ? std::string(extension)
                                 : " (" + std::to_string(number) + ")" + std::string(extension);
    const fs::path candidate = folder / fitted(stem, tail, max_bytes);
    // Never over a file, nor through a link, that is there already.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno == EEXIST) continue;
    const int cause = errno;
    return failure(cause_of(cause), "cannot create " + candidate.string() + ": " +
                                        std::generic_category().message(cause));
  }
  return failure(download_failure::kFailed,
                 "every name for " + name + " is taken in " + folder.string());
}

}  // namespace niral::platform
