// The page's files compiled into the program, brotli-compressed and keyed
// by their absolute path in the page's address space, with the SHA-256 of
// the script in content-security-policy form (carried, never enforced: the
// configuration sets no policy).
//
// Once set up, the store decompresses every file on a thread of its own and
// keeps the result: the page's script takes some 20 ms to decompress, which
// would otherwise fall on the first page load, between the document asking
// for the script and the script arriving.
#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/asset_store.h"

namespace niral::config {

class EmbeddedAssets final : public platform::AssetStore {
 public:
  using CompressedTable = std::map<std::string, std::span<const std::uint8_t>, std::less<>>;
  using PerPageHashes = std::map<std::string, std::vector<platform::CspHash>, std::less<>>;

  EmbeddedAssets(CompressedTable assets, std::vector<platform::CspHash> script_hashes,
                 PerPageHashes per_page_hashes);

  // The value made from the tables the build generated from dist/.
  static EmbeddedAssets from_build();

  void setup() override;
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override;
  std::optional<std::span<const std::uint8_t>> view(std::string_view key) const override;
  void for_each(
      const std::function<void(std::string_view key, const std::vector<std::uint8_t>& bytes)>&
          visit) const override;
  std::span<const platform::CspHash> script_hashes() const override { return script_hashes_; }

  const CompressedTable& compressed() const { return assets_; }
  const PerPageHashes& per_page_hashes() const { return per_page_hashes_; }

 private:
  CompressedTable assets_;
  std::vector<platform::CspHash> script_hashes_;
  PerPageHashes per_page_hashes_;
  using DecompressedTable = std::map<std::string, std::vector<std::uint8_t>, std::less<>>;
  static DecompressedTable decompress_all(const CompressedTable& assets);

  // Every file that decompressed, by key; valid once setup() has run.
  std::shared_future<DecompressedTable> decompressed_;
  // Before set-up (or without its thread), files decompressed one by one
  // when first asked for, and kept.
  struct OnDemand {
    std::mutex mutex;
    DecompressedTable files;
  };
  std::shared_ptr<OnDemand> on_demand_ = std::make_shared<OnDemand>();
};

// Decompresses brotli data; nothing when it is not valid brotli.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> data);

}  // namespace niral::config
