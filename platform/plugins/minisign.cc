/*
 * Parses minisign public-key and signature files and verifies their Ed25519 signatures with
 * libsodium. Text is split into lines, each base64 line is decoded into a fixed-size blob, and the
 * blob's algorithm tag, key id and key or signature bytes are copied into the structs declared in
 * the header. Every verify entry point first passes check_key_id, which also starts libsodium
 * once, and then checks the content signature before the trusted comment's global signature. Key
 * faults are reported as internal failures, because the key comes from the program's own setting.
 * Signature faults and altered content report kSignature, and unreadable files report kDownload.
 */
#include "platform/plugins/minisign.h"

#include <sodium.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/plugins/update_failure.h"

namespace niral::plugins {
namespace {

// Both prefixes are matched only at the start of a line. The trusted comment's text after its
// prefix is what the global signature covers.
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// 2 algorithm-tag bytes, 8 key-id bytes and a 32-byte key make 42 bytes. A signature blob holds
// the same tag and id with a 64-byte signature, making 74.
constexpr size_t kKeyBlobSize = 2 + 8 + 32;
constexpr size_t kSignatureBlobSize = 2 + 8 + 64;

// The static local is initialised on the first call only, and later calls return the stored
// result. A negative return from sodium_init counts as failure.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<uint8_t>> decode_base64(std::string_view text) {
  // Each 4 base64 characters give at most 3 bytes, plus 3 bytes of slack. For example, a
  // 56-character key line gets 45 bytes, room for the 42-byte key blob, and is then shrunk to the
  // decoded length.
  std::vector<uint8_t> bytes(text.size() / 4 * 3 + 3);
  size_t length = 0;
  const char* end = nullptr;
  // With no ignore set, any character outside the alphabet stops decoding. Requiring the end
  // pointer to reach the end of the text refuses a line with trailing junk instead of returning
  // only its decodable prefix.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// Splits on '\n' and drops one trailing '\r', so CRLF files parse too. A final newline adds no
// empty line: "a\nb\n" gives {"a","b"}. "a\n\nb" keeps the empty middle line, which changes the
// line count that callers check.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Copies exactly N bytes starting at offset. Callers have already checked the blob length, which
// keeps offset + N inside the blob, e.g. 10 + 32 = 42.
template <size_t N>
void copy_into(std::array<uint8_t, N>& out, const std::vector<uint8_t>& bytes, size_t offset) {
  std::copy(bytes.begin() + static_cast<long>(offset),
            bytes.begin() + static_cast<long>(offset + N), out.begin());
}

platform::Error key_error(const std::string& why) {
  return update_error(update_failure::kInternal, "invalid update public key: " + why);
}

platform::Error signature_error(const std::string& why) {
  return update_error(update_failure::kSignature, "invalid update signature: " + why);
}

// The global signature covers the 64 raw signature bytes followed by the trusted comment without
// its prefix. An edited comment fails here, and so does a comment paired with a signature from
// another file.
platform::Result<void> check_comment_signature(const MinisignPublicKey& key,
                                               const MinisignSignature& signature) {
  std::vector<uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    return update_error(update_failure::kSignature,
                        "the update signature's trusted comment was altered");
  }
  return {};
}

// signed_bytes is the message itself for legacy signatures or its 64-byte BLAKE2b digest for
// prehashed ones. The content is checked first, so a tampered file reports a content mismatch even
// when the comment is intact.
platform::Result<void> check_signatures(const MinisignPublicKey& key,
                                        const MinisignSignature& signature,
                                        std::span<const uint8_t> signed_bytes) {
  if (crypto_sign_verify_detached(signature.signature.data(), signed_bytes.data(),
                                  signed_bytes.size(), key.key.data()) != 0) {
    return update_error(update_failure::kSignature,
                        "the update's signature does not match its contents");
  }
  return check_comment_signature(key, signature);
}

// Every verify path calls this before any crypto call, so sodium_ready here is what starts
// libsodium for verification. A different key id gives a readable message naming both ids. An id
// copied onto another key's signature passes this check but still fails the Ed25519 check.
platform::Result<void> check_key_id(const MinisignPublicKey& key,
                                    const MinisignSignature& signature) {
  if (!sodium_ready()) {
    return update_error(update_failure::kInternal, "the signature library failed to start");
  }
  if (key.key_id != signature.key_id) {
    return update_error(update_failure::kSignature,
                        "the update was signed with another key (" + key_id_text(signature.key_id) +
                            ", expected " + key_id_text(key.key_id) + ")");
  }
  return {};
}

}  // namespace

// Bytes are folded from last to first, so byte 0 becomes the lowest byte. For example,
// {0x32,0x52,0x1D,0xAE,0xE8,0xBD,0x38,0x5C} prints "5C38BDE8AE1D5232". The 16 hex digits plus the
// terminator fill text[17].
std::string key_id_text(const KeyId& key_id) {
  uint64_t number = 0;
  for (size_t i = key_id.size(); i-- > 0;) number = (number << 8) | key_id[i];
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIX64, number);
  return text;
}

platform::Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  const auto lines = lines_of(text);
  std::string_view key_line;
  // One line is taken as the bare key line, and two lines need the untrusted comment first. Any
  // other count is refused, including the zero lines of empty text.
  if (lines.size() == 1) {
    key_line = lines[0];
  } else if (lines.size() == 2 && lines[0].starts_with(kUntrustedPrefix)) {
    key_line = lines[1];
  } else {
    return key_error("expected a comment line and a key line");
  }
  const auto blob = decode_base64(key_line);
  if (!blob) return key_error("the key line is not base64");
  if (blob->size() != kKeyBlobSize) return key_error("the key has the wrong length");
  if ((*blob)[0] != 'E' || (*blob)[1] != 'd') return key_error("not an Ed25519 key");
  MinisignPublicKey key;
  copy_into(key.key_id, *blob, 2);
  copy_into(key.key, *blob, 10);
  return key;
}

platform::Result<MinisignPublicKey> parse_updater_public_key(std::string_view setting) {
  // The setting holds the whole key file encoded in base64 once more. It is decoded here into file
  // text, whose key line is then decoded again.
  const auto file = decode_base64(setting);
  if (!file) return key_error("the setting is not base64");
  return parse_minisign_public_key(
      std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

platform::Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  const auto lines = lines_of(text);
  // A single trailing newline still counts as four lines, since lines_of adds no empty line for
  // it.
  if (lines.size() != 4) return signature_error("expected four lines");
  if (!lines[0].starts_with(kUntrustedPrefix)) {
    return signature_error("the first line is not an untrusted comment");
  }
  if (!lines[2].starts_with(kTrustedPrefix)) {
    return signature_error("the third line is not a trusted comment");
  }
  const auto blob = decode_base64(lines[1]);
  if (!blob) return signature_error("the signature line is not base64");
  if (blob->size() != kSignatureBlobSize)
    return signature_error("the signature has the wrong length");
  MinisignSignature signature;
  // "Ed" marks a signature of the whole message. "ED" marks a signature of its BLAKE2b-512 digest.
  // No other tag is accepted.
  if ((*blob)[0] == 'E' && (*blob)[1] == 'd') {
    signature.prehashed = false;
  } else if ((*blob)[0] == 'E' && (*blob)[1] == 'D') {
    signature.prehashed = true;
  } else {
    return signature_error("unknown signature algorithm");
  }
  copy_into(signature.key_id, *blob, 2);
  copy_into(signature.signature, *blob, 10);
  // The comment is stored without its prefix because that is exactly the text the global signature
  // was made over.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  const auto global = decode_base64(lines[3]);
  if (!global) return signature_error("the comment signature is not base64");
  if (global->size() != 64) return signature_error("the comment signature has the wrong length");
  std::copy(global->begin(), global->end(), signature.global_signature.begin());
  return signature;
}

platform::Result<MinisignSignature> parse_manifest_signature(std::string_view base64_text) {
  // The manifest field is decoded once into signature-file text, which is then parsed as usual.
  const auto file = decode_base64(base64_text);
  if (!file) return signature_error("the manifest's signature is not base64");
  return parse_minisign_signature(
      std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

platform::Result<void> verify_minisign(const MinisignPublicKey& key,
                                       const MinisignSignature& signature,
                                       std::span<const uint8_t> message) {
  if (auto checked = check_key_id(key, signature); !checked) return checked;
  // A prehashed signature covers the unkeyed BLAKE2b digest of crypto_generichash_BYTES_MAX (64)
  // bytes. The digest is computed here and verified in place of the message.
  if (!signature.prehashed) return check_signatures(key, signature, message);
  std::array<uint8_t, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
  return check_signatures(key, signature, digest);
}

// No message is needed, so a caller can trust what the comment says before the signed file is
// downloaded.
platform::Result<void> verify_minisign_comment(const MinisignPublicKey& key,
                                               const MinisignSignature& signature) {
  if (auto checked = check_key_id(key, signature); !checked) return checked;
  return check_comment_signature(key, signature);
}

platform::Result<void> verify_minisign_file(const MinisignPublicKey& key,
                                            const MinisignSignature& signature,
                                            const std::filesystem::path& file) {
  if (auto checked = check_key_id(key, signature); !checked) return checked;
  // Failing to open is a download fault, not a signature fault, and is reported before any
  // reading.
  std::ifstream in(file, std::ios::binary);
  if (!in) return update_error(update_failure::kDownload, "cannot read " + file.string());
  // A 64 KiB buffer used by both paths.
  std::vector<char> piece(1 << 16);
  if (!signature.prehashed) {
    // A legacy signature needs the whole file in memory because Ed25519 verification takes the
    // complete message at once.
    std::vector<uint8_t> contents;
    // read fails on the last partial piece, but gcount still holds its size, so that piece is
    // kept. The next read gets 0 bytes and ends the loop.
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
      contents.insert(contents.end(), piece.begin(), piece.begin() + in.gcount());
    }
    // eofbit and failbit are expected at end of file. Only badbit marks a real read error.
    if (in.bad()) return update_error(update_failure::kDownload, "cannot read " + file.string());
    return check_signatures(key, signature, contents);
  }
  // Each piece is streamed into the hash, so memory use stays at one piece whatever the file's
  // size.
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(piece.data()),
                              static_cast<unsigned long long>(in.gcount()));
  }
  if (in.bad()) return update_error(update_failure::kDownload, "cannot read " + file.string());
  std::array<uint8_t, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  return check_signatures(key, signature, digest);
}

}  // namespace niral::plugins
