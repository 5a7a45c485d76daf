/*
 * Tests the minisign parser and verifier against fixture key and signature files. A fixture class
 * starts libsodium, loads the update key and the payload before each test, and offers a verify
 * helper that parses signature text and checks it against a message. Small helpers read or rewrite
 * a single line, so a test can alter one field of a real signature file and observe which check
 * refuses it. The key tests use plain TEST because they need no loaded key.
 */
#include "platform/plugins/minisign.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/plugins/update_failure.h"

namespace niral::plugins {
namespace {

// Fixtures made with the minisign tool itself: a key pair "update_key" (id
// 5C38BDE8AE1D5232) and another one, and signatures of payload.bin.
std::string fixture(const std::string& name) {
  // NIRAL_PLUGINS_TESTDATA is a directory path given at build time. The file is read in binary
  // mode, so its line endings reach the parser unchanged.
  std::ifstream in(std::string(NIRAL_PLUGINS_TESTDATA) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// sodium_base64_ENCODED_LEN counts the terminating NUL that sodium_bin2base64 writes. pop_back
// removes it, leaving only base64 characters.
std::string base64(const std::string& text) {
  std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                    text.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

// Rebuilds the text one line at a time, substituting the line at index. Every line gets "\n", so
// the result always ends with a newline, which lines_of ignores. An index past the end leaves the
// text unchanged.
std::string replace_line(const std::string& file, size_t index, const std::string& line) {
  std::istringstream in(file);
  std::string out, current;
  for (size_t i = 0; std::getline(in, current); ++i) out += (i == index ? line : current) + "\n";
  return out;
}

// Returns an empty string when index is past the last line.
std::string line_of(const std::string& file, size_t index) {
  std::istringstream in(file);
  std::string current;
  for (size_t i = 0; std::getline(in, current); ++i) {
    if (i == index) return current;
  }
  return {};
}

class MinisignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test helpers decode and encode with libsodium directly, so libsodium is started here
    // rather than left to the library's lazy start inside verification.
    ASSERT_GE(sodium_init(), 0);
    auto parsed = parse_minisign_public_key(fixture("update_key.pub"));
    ASSERT_TRUE(parsed) << parsed.error().message;
    key_ = *parsed;
    payload_ = bytes_of(fixture("payload.bin"));
  }

  // A parse failure is returned as the result, so a test expecting refusal sees parse errors and
  // verify errors alike.
  platform::Result<void> verify(const std::string& signature_file,
                                const std::vector<uint8_t>& message) {
    auto signature = parse_minisign_signature(signature_file);
    if (!signature) return signature.error();
    return verify_minisign(key_, *signature, message);
  }

  MinisignPublicKey key_;
  std::vector<uint8_t> payload_;
};

TEST_F(MinisignTest, AcceptsPrehashedAndLegacySignaturesOfTheUntouchedFile) {
  EXPECT_EQ(key_id_text(key_.key_id), "5C38BDE8AE1D5232");
  // Each fixture is checked both in memory and from disk. The prehashed one exercises the streamed
  // hash path of verify_minisign_file, the legacy one the whole-file read.
  for (const char* name : {"payload.bin.minisig", "payload.bin.legacy.minisig"}) {
    const auto signature = parse_minisign_signature(fixture(name));
    ASSERT_TRUE(signature) << name << ": " << signature.error().message;
    const auto in_memory = verify_minisign(key_, *signature, payload_);
    EXPECT_TRUE(in_memory) << name << ": " << in_memory.error().message;
    const auto on_disk = verify_minisign_file(key_, *signature,
                                              std::string(NIRAL_PLUGINS_TESTDATA) + "/payload.bin");
    EXPECT_TRUE(on_disk) << name << ": " << on_disk.error().message;
  }
  EXPECT_TRUE(parse_minisign_signature(fixture("payload.bin.minisig"))->prehashed);
  EXPECT_FALSE(parse_minisign_signature(fixture("payload.bin.legacy.minisig"))->prehashed);
}

TEST_F(MinisignTest, RefusesATamperedFile) {
  // The first, middle and last byte each get their lowest bit flipped. The length stays the same,
  // so only the content signature can catch the change, and the exact message confirms it did.
  for (size_t position : {size_t{0}, payload_.size() / 2, payload_.size() - 1}) {
    auto tampered = payload_;
    tampered[position] ^= 0x01;
    for (const char* name : {"payload.bin.minisig", "payload.bin.legacy.minisig"}) {
      const auto result = verify(fixture(name), tampered);
      ASSERT_FALSE(result) << name << " accepted a change at byte " << position;
      EXPECT_EQ(result.error().message, "the update's signature does not match its contents");
      EXPECT_EQ(result.error().code, update_failure::kSignature);
    }
  }
  // One appended zero byte checks that the message length is covered as well.
  auto longer = payload_;
  longer.push_back(0);
  EXPECT_FALSE(verify(fixture("payload.bin.minisig"), longer));
}

TEST_F(MinisignTest, RefusesASignatureOfAnotherKey) {
  const auto result = verify(fixture("payload.bin.other_key.minisig"), payload_);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("signed with another key"), std::string::npos);
  EXPECT_NE(result.error().message.find("expected 5C38BDE8AE1D5232"), std::string::npos);
  EXPECT_EQ(result.error().code, update_failure::kSignature);

  // Another key's signature relabelled with our key id is still refused.
  const std::string other = fixture("payload.bin.other_key.minisig");
  const std::string ours = fixture("payload.bin.minisig");
  // 74 bytes is the signature blob: tag, key id and signature. Decoding the other key's line and
  // writing our key id over bytes 2 to 9 gets it past check_key_id, so only the Ed25519 check can
  // refuse it.
  std::vector<uint8_t> blob(74);
  size_t length = 0;
  const std::string line = line_of(other, 1);
  ASSERT_EQ(sodium_base642bin(blob.data(), blob.size(), line.data(), line.size(), nullptr, &length,
                              nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  std::copy(key_.key_id.begin(), key_.key_id.end(), blob.begin() + 2);
  const std::string relabelled_line = base64(std::string(blob.begin(), blob.end()));
  const auto relabelled = verify(replace_line(other, 1, relabelled_line), payload_);
  ASSERT_FALSE(relabelled);
  // The exact message shows the refusal came from the content signature, not from the key id.
  EXPECT_EQ(relabelled.error().message, "the update's signature does not match its contents");
}

TEST_F(MinisignTest, RefusesAnEditedTrustedComment) {
  const std::string signature = fixture("payload.bin.minisig");
  for (const std::string& comment :
       {std::string("trusted comment: timestamp:1750000000\tfile:niral-9.9.9.tar.gz"),
        std::string("trusted comment: timestamp:1750000000\tfile:niral-0.3.0.tar.gz "),
        std::string("trusted comment: ")}) {
    const auto result = verify(replace_line(signature, 2, comment), payload_);
    ASSERT_FALSE(result) << comment;
    EXPECT_EQ(result.error().message, "the update signature's trusted comment was altered");
    EXPECT_EQ(result.error().code, update_failure::kSignature);
    // Without the file too: the comment alone is checked before a download.
    const auto edited = parse_minisign_signature(replace_line(signature, 2, comment));
    ASSERT_TRUE(edited);
    EXPECT_FALSE(verify_minisign_comment(key_, *edited)) << comment;
  }
  const auto untouched = parse_minisign_signature(signature);
  ASSERT_TRUE(untouched);
  EXPECT_TRUE(verify_minisign_comment(key_, *untouched));
  const auto stranger = parse_minisign_signature(fixture("payload.bin.other_key.minisig"));
  ASSERT_TRUE(stranger);
  // The other key's signature is refused here at the key id, before any signature is checked.
  EXPECT_FALSE(verify_minisign_comment(key_, *stranger));
}

TEST_F(MinisignTest, MalformedFilesGiveAClearError) {
  const std::string good = fixture("payload.bin.minisig");
  const std::string signature_line = line_of(good, 1);
  struct Case {
    const char* name;
    std::string file;
    const char* reason;
  };
  // Each case breaks one thing so that parsing stops at a distinct branch. "cut short" keeps 40
  // base64 characters, which decode to 30 bytes instead of 74. "XX" plus 72 zero bytes is exactly
  // 74 bytes, so that case passes the length check and reaches the tag check.
  const Case cases[] = {
      {"empty", "", "expected four lines"},
      {"three lines", line_of(good, 0) + "\n" + line_of(good, 1) + "\n" + line_of(good, 2) + "\n",
       "expected four lines"},
      {"no untrusted comment", replace_line(good, 0, "comment: x"), "not an untrusted comment"},
      {"no trusted comment", replace_line(good, 2, "comment: x"), "not a trusted comment"},
      {"signature not base64", replace_line(good, 1, "RUQy!!" + signature_line.substr(6)),
       "signature line is not base64"},
      {"signature cut short", replace_line(good, 1, signature_line.substr(0, 40)), "wrong length"},
      {"comment signature not base64", replace_line(good, 3, "%%%%"),
       "comment signature is not base64"},
      {"unknown algorithm", replace_line(good, 1, base64("XX" + std::string(72, '\0'))),
       "unknown signature algorithm"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_minisign_signature(c.file);
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_NE(parsed.error().message.find(c.reason), std::string::npos)
        << c.name << " gave: " << parsed.error().message;
    EXPECT_EQ(parsed.error().code, update_failure::kSignature) << c.name;
  }
  // The downloaded file itself cannot be read back: the disk let it down.
  const auto signature = parse_minisign_signature(good);
  ASSERT_TRUE(signature);
  // Opening a missing path fails before hashing, so the code is kDownload rather than kSignature.
  const auto unreadable = verify_minisign_file(key_, *signature, "/nonexistent/update.tar.gz");
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().code, update_failure::kDownload) << unreadable.error().message;
}

TEST(MinisignKeys, ReadTheUpdaterSettingAndRefuseBadKeys) {
  const std::string file = fixture("update_key.pub");
  // The setting is the base64 of the entire key file, matching the double decoding in
  // parse_updater_public_key.
  const auto from_setting = parse_updater_public_key(base64(file));
  ASSERT_TRUE(from_setting) << from_setting.error().message;
  EXPECT_EQ(key_id_text(from_setting->key_id), "5C38BDE8AE1D5232");
  EXPECT_TRUE(parse_minisign_public_key(line_of(file, 1)));  // the key line alone

  struct Case {
    const char* name;
    platform::Result<MinisignPublicKey> parsed;
    const char* reason;
  };
  // "Ed1234" decodes to 6 bytes, short of 42. "Xy" plus 40 'k' is exactly 42 bytes, so it reaches
  // the tag check. Appending "more\n" gives three lines.
  const Case cases[] = {
      {"setting not base64", parse_updater_public_key("not base64!"), "setting is not base64"},
      {"key line not base64", parse_minisign_public_key("untrusted comment: x\n@@@@\n"),
       "key line is not base64"},
      {"short key", parse_minisign_public_key(base64("Ed1234")), "wrong length"},
      {"other algorithm", parse_minisign_public_key(base64("Xy" + std::string(40, 'k'))),
       "not an Ed25519 key"},
      {"extra lines", parse_minisign_public_key(file + "more\n"), "comment line and a key line"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.parsed) << c.name;
    EXPECT_NE(c.parsed.error().message.find(c.reason), std::string::npos)
        << c.name << " gave: " << c.parsed.error().message;
    // The configured key is the program's own: nothing the update did.
    EXPECT_EQ(c.parsed.error().code, update_failure::kInternal) << c.name;
  }
}

TEST(MinisignKeys, ManifestSignatureIsTheBase64OfTheSignatureFile) {
  const auto signature = parse_manifest_signature(base64(fixture("payload.bin.minisig")));
  ASSERT_TRUE(signature) << signature.error().message;
  EXPECT_TRUE(signature->prehashed);
  // "=-=" is not base64 and is refused before any line is parsed.
  EXPECT_FALSE(parse_manifest_signature("=-="));
}

}  // namespace
}  // namespace niral::plugins
