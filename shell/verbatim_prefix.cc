#include "shell/verbatim_prefix.h"

#include <cstdint>

namespace niral::shell {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kVerbatimPrefix = R"(\\?\)";

// Length of the well-formed UTF-8 sequence starting at `i`, or 0 when malformed.
// Overlong forms, surrogates and code points above U+10FFFF are malformed.
size_t valid_sequence_length(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// How many bytes of a malformed sequence one replacement character stands for:
// the lead byte plus the continuation bytes that were still acceptable.
size_t malformed_prefix_length(std::string_view s, size_t i) {
  const uint8_t lead = static_cast<uint8_t>(s[i]);
  size_t expected = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  if (lead < 0xC2 || lead > 0xF4) return 1;
  size_t taken = 1;
  while (taken < expected && i + taken < s.size()) {
    const uint8_t next = static_cast<uint8_t>(s[i + taken]);
    uint8_t low = 0x80, high = 0xBF;
    if (taken == 1) {
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (next < low || next > high) break;
    ++taken;
  }
  return taken;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    if (size_t length = valid_sequence_length(bytes, i); length > 0) {
      text.append(bytes.substr(i, length));
      i += length;
    } else {
      text.append(kReplacement);
      i += malformed_prefix_length(bytes, i);
    }
  }
  return text;
}

std::filesystem::path strip_verbatim_prefix(const std::filesystem::path& path) {
  const std::string text = utf8_lossy(path.native());
  if (!text.starts_with(kVerbatimPrefix)) return path;
  const std::string_view rest = std::string_view(text).substr(kVerbatimPrefix.size());
  if (rest.starts_with("UNC")) return path;
  return std::filesystem::path(std::string(rest));
}

}  // namespace niral::shell
