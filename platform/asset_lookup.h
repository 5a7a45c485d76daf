// How a request of the page finds its file in the asset store. The page's
// deep links, its "/?compact" address and any path that names no file all
// fall back to the document, so no request of the page ever fails while
// "/index.html" is in the store. Nothing here touches the disk.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/asset_store.h"

namespace niral::platform {

struct ServedAsset {
  std::string key;
  std::span<const std::uint8_t> bytes;  // held by the store
  std::string content_type;
};

// `request_path` is the path part of the request's address; a query or a
// fragment after it is ignored.
std::optional<ServedAsset> find_asset_for_request(const AssetStore& store,
                                                  std::string_view request_path);

// The store keys tried for a request path, in order.
std::vector<std::string> asset_candidates_for_request(std::string_view request_path);

// Percent-decodes `text`; byte sequences that are not valid UTF-8 become
// U+FFFD, so the result is always valid UTF-8.
std::string percent_decode_lossy(std::string_view text);

// The content type served for a key, from its extension.
std::string content_type_for(std::string_view key);

}  // namespace niral::platform
