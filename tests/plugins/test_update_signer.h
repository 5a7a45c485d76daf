// Test support: signs update archives in minisign's prehashed format with a
// key made for the run, and gives the updater's matching `pubkey` setting.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace niral::plugins::testing {

// Each object makes one Ed25519 key pair and one random 8-byte key id. The public-key setting and
// every signature embed that same id, so they match each other.
class UpdateSigner {
 public:
  // sodium_init returns 1 when it has already started, and that is accepted; only a negative value
  // throws.
  UpdateSigner() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
    crypto_sign_keypair(public_key_, secret_key_);
    randombytes_buf(key_id_, sizeof key_id_);
  }
  ~UpdateSigner() { sodium_memzero(secret_key_, sizeof secret_key_); }
  UpdateSigner(const UpdateSigner&) = delete;
  UpdateSigner& operator=(const UpdateSigner&) = delete;

  // The updater's `pubkey` setting: base64 of the whole public-key file.
  std::string pubkey_setting() const {
    // "Ed", the 8-byte key id and the 32-byte key make 42 bytes, which become the base64 key line;
    // the whole two-line file is then base64-encoded again.
    const std::string line = base64(std::string("Ed") + bytes(key_id_, 8) + bytes(public_key_, 32));
    return base64("untrusted comment: minisign public key\n" + line + "\n");
  }

  // The manifest's `signature`: base64 of the whole signature file.
  std::string sign(const std::string& contents, const std::string& trusted_comment) const {
    // The contents are first hashed with crypto_generichash (BLAKE2b) to 64 bytes, and that digest
    // is what gets signed. The "ED" tag below marks this prehashed form.
    unsigned char digest[64];
    crypto_generichash(digest, sizeof digest,
                       reinterpret_cast<const unsigned char*>(contents.data()), contents.size(),
                       nullptr, 0);
    unsigned char signature[64];
    crypto_sign_detached(signature, nullptr, digest, sizeof digest, secret_key_);
    // The global signature covers the file signature followed by the trusted comment, so changing
    // either one breaks verification.
    const std::string global_message = bytes(signature, 64) + trusted_comment;
    unsigned char global[64];
    crypto_sign_detached(global, nullptr,
                         reinterpret_cast<const unsigned char*>(global_message.data()),
                         global_message.size(), secret_key_);
    return base64("untrusted comment: signature from minisign secret key\n" +
                  base64(std::string("ED") + bytes(key_id_, 8) + bytes(signature, 64)) + "\n" +
                  "trusted comment: " + trusted_comment + "\n" + base64(bytes(global, 64)) + "\n");
  }

 private:
  static std::string bytes(const unsigned char* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
  }
  static std::string base64(const std::string& data) {
    // The encoded length counts a terminating NUL, which pop_back drops. For example, 3 input
    // bytes give 4 characters plus the NUL.
    std::string out(sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()),
                      data.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
  }
  unsigned char public_key_[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key_[crypto_sign_SECRETKEYBYTES];
  unsigned char key_id_[8];
};

}  // namespace niral::plugins::testing
