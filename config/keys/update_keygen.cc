// Makes a key pair for signing updates, in minisign's file formats:
//
//   niral_update_keygen <prefix>
//
// writes <prefix>.pub (public key file) and <prefix>.key (secret key file,
// unencrypted, mode 0600) and prints the updater's `pubkey` setting: the
// base64 text of the whole public key file. Keep the .key file outside the
// repository; tests make a throw-away pair of their own.
#include <sodium.h>
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string base64(const std::vector<unsigned char>& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

void append(std::vector<unsigned char>& out, const unsigned char* bytes, std::size_t size) {
  out.insert(out.end(), bytes, bytes + size);
}

bool write_file(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return out && ::chmod(path.c_str(), mode) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: niral_update_keygen <output prefix>\n";
    return 2;
  }
  if (sodium_init() < 0) {
    std::cerr << "niral_update_keygen: libsodium failed to start\n";
    return 1;
  }
  const std::string prefix = argv[1];
  const unsigned char algorithm[2] = {'E', 'd'};
  unsigned char key_id[8];
  randombytes_buf(key_id, sizeof key_id);
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(public_key, secret_key);

  std::uint64_t id_number = 0;
  for (int i = 7; i >= 0; --i) id_number = (id_number << 8) | key_id[i];
  char id_text[17];
  std::snprintf(id_text, sizeof id_text, "%016" PRIX64, id_number);

  std::vector<unsigned char> public_blob;
  append(public_blob, algorithm, 2);
  append(public_blob, key_id, 8);
  append(public_blob, public_key, sizeof public_key);
  const std::string public_file = "untrusted comment: minisign public key " + std::string(id_text) +
                                  "\n" + base64(public_blob) + "\n";

  // Checksum over algorithm, key id and secret key, as minisign checks it.
  std::vector<unsigned char> checked;
  append(checked, algorithm, 2);
  append(checked, key_id, 8);
  append(checked, secret_key, sizeof secret_key);
  unsigned char checksum[32];
  crypto_generichash(checksum, sizeof checksum, checked.data(), checked.size(), nullptr, 0);

  std::vector<unsigned char> secret_blob;
  const unsigned char no_kdf[2] = {0, 0};
  const unsigned char checksum_algorithm[2] = {'B', '2'};
  const std::vector<unsigned char> unused_kdf_fields(32 + 8 + 8, 0);
  append(secret_blob, algorithm, 2);
  append(secret_blob, no_kdf, 2);
  append(secret_blob, checksum_algorithm, 2);
  append(secret_blob, unused_kdf_fields.data(), unused_kdf_fields.size());
  append(secret_blob, key_id, 8);
  append(secret_blob, secret_key, sizeof secret_key);
  append(secret_blob, checksum, sizeof checksum);
  sodium_memzero(secret_key, sizeof secret_key);
  const std::string secret_file = "untrusted comment: minisign secret key " + std::string(id_text) +
                                  "\n" + base64(secret_blob) + "\n";

  if (!write_file(prefix + ".key", secret_file, 0600) ||
      !write_file(prefix + ".pub", public_file, 0644)) {
    std::cerr << "niral_update_keygen: cannot write " << prefix << ".key / .pub\n";
    return 1;
  }
  std::vector<unsigned char> public_file_bytes(public_file.begin(), public_file.end());
  std::cout << base64(public_file_bytes) << '\n';
  return 0;
}
