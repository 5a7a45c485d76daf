/*
 * Checks and repairs UTF-8. sequence_at classifies the bytes at one position, and both is_utf8 and
 * utf8_lossy step through the input by the lengths it returns, so they agree on what is
 * well-formed.
 */
#include "platform/utf8.h"

#include <cstddef>

namespace niral::platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Sequence {
  // Length of the well-formed sequence at the position, 0 when malformed.
  std::size_t valid = 0;
  // Bytes one replacement character stands for when malformed (at least 1).
  std::size_t malformed = 1;
};

// Precondition: i < bytes.size().
Sequence sequence_at(std::string_view bytes, std::size_t i) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  if (lead < 0x80) return {1, 1};
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 with a second byte below A0 would be an overlong three-byte form.
    if (lead == 0xE0) low = 0xA0;
    // ED with a second byte above 9F would encode a UTF-16 surrogate.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    // F0 below 90 is overlong; F4 above 8F exceeds U+10FFFF.
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Continuation bytes, C0, C1 and F5–FF never lead, so each one is replaced alone.
    return {0, 1};
  }
  std::size_t taken = 1;
  while (taken < length && i + taken < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i + taken]);
    const bool fits = taken == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!fits) break;
    ++taken;
  }
  // For "E2 82 z", taken reaches 2 and fails on 'z', giving {0, 2}: one replacement covers both
  // bytes. For "ED A0 80", A0 fails at once, giving {0, 1}; A0 and 80 then each fail as leads, so
  // there are three replacements.
  return taken == length ? Sequence{length, length} : Sequence{0, taken};
}

}  // namespace

bool is_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Sequence sequence = sequence_at(bytes, i);
    if (sequence.valid == 0) return false;
    i += sequence.valid;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Sequence sequence = sequence_at(bytes, i);
    if (sequence.valid > 0) {
      text.append(bytes.substr(i, sequence.valid));
      i += sequence.valid;
    } else {
      text.append(kReplacement);
      // malformed is at least 1, so the loop always advances.
      i += sequence.malformed;
    }
  }
  return text;
}

}  // namespace niral::platform
