// Checks update signatures in minisign's formats with Ed25519 (libsodium):
// the legacy form signs the file itself ("Ed"), the current one its BLAKE2b-512
// hash ("ED"); both carry a trusted comment with a signature of its own.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace niral::plugins {

using KeyId = std::array<uint8_t, 8>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;
  KeyId key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<uint8_t, 64> global_signature{};
};

// A public-key file (its comment line and key line) or the key line alone.
platform::Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

// The updater's `pubkey` setting: the base64 text of a whole public-key file.
platform::Result<MinisignPublicKey> parse_updater_public_key(std::string_view setting);

// A signature file: untrusted comment, signature, trusted comment, global signature.
platform::Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// The manifest's `signature`: the base64 text of a whole signature file.
platform::Result<MinisignSignature> parse_manifest_signature(std::string_view base64_text);

// Checks, in this order, the key id, the signature of `message` and the
// signature of the trusted comment. Any failure means the data is not trusted.
platform::Result<void> verify_minisign(const MinisignPublicKey& key,
                                       const MinisignSignature& signature,
                                       std::span<const uint8_t> message);

// Checks the key id and the signature of the trusted comment alone: what the
// comment says can be trusted before the signed file is at hand.
platform::Result<void> verify_minisign_comment(const MinisignPublicKey& key,
                                               const MinisignSignature& signature);

// The same for a file on disk, read in pieces when the signature is prehashed.
platform::Result<void> verify_minisign_file(const MinisignPublicKey& key,
                                            const MinisignSignature& signature,
                                            const std::filesystem::path& file);

// As minisign prints key ids: the little-endian number in upper-case hex.
std::string key_id_text(const KeyId& key_id);

}  // namespace niral::plugins
