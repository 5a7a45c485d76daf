// The store the asset scheme serves the page from. The application context
// owns one boxed store; the scheme only ever reads it through these
// operations, so how the files are kept (compressed, compiled in) stays the
// store's own business.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace niral::platform {

// A content-security-policy source for one script, e.g. 'sha256-…'.
struct CspHash {
  std::string kind;   // "script"
  std::string value;  // quoted policy source, 53 characters for SHA-256
};

class AssetStore {
 public:
  virtual ~AssetStore() = default;

  // Called once when the event loop is ready.
  virtual void setup() = 0;
  // The decompressed bytes of the asset under `key` ("/index.html"), if any.
  virtual std::optional<std::vector<std::uint8_t>> get(std::string_view key) const = 0;
  // The same bytes without a copy: the store keeps them for as long as it lives.
  virtual std::optional<std::span<const std::uint8_t>> view(std::string_view key) const = 0;
  // Every key with its decompressed bytes, in key order.
  virtual void for_each(
      const std::function<void(std::string_view key, const std::vector<std::uint8_t>& bytes)>&
          visit) const = 0;
  virtual std::span<const CspHash> script_hashes() const = 0;
};

}  // namespace niral::platform
