/*
 * Maps a request path to an asset store key and a content type without touching the disk. The path
 * loses its query, one trailing slash and one leading slash, is percent-decoded, and is tried as
 * four keys in order, the last always the document. The first key the store holds wins, and its
 * bytes come straight from the store's view.
 */
#include "platform/asset_lookup.h"

#include <array>
#include <utility>

#include "platform/utf8.h"

namespace niral::platform {
namespace {

// -1 marks a character that is not a hex digit, and the caller then keeps the '%' as it stands.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view without_query(std::string_view path) {
  const auto end = path.find_first_of("?#");
  return end == std::string_view::npos ? path : path.substr(0, end);
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two more characters after the '%'. So '%4', a trailing '%' and '%zz' are all
    // copied literally.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return utf8_lossy(bytes);
}

std::vector<std::string> asset_candidates_for_request(std::string_view request_path) {
  std::string_view path = without_query(request_path);
  // Only one trailing slash is dropped, so "/docs/" and "/docs" give the same candidates.
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode_lossy(path);
  // Both "/" and "" end up empty here and become the document. The leading slash is dropped only
  // once, so "//" gives "/" as its first key.
  if (decoded.empty()) {
    decoded = "index.html";
  } else if (decoded.front() == '/') {
    decoded.erase(0, 1);
  }
  // No key is normalised and '..' stays literal, so such a path only matches a key spelled the
  // same way; otherwise it falls to the last candidate.
  return {"/" + decoded, "/" + decoded + ".html", "/" + decoded + "/index.html", "/index.html"};
}

std::optional<ServedAsset> find_asset_for_request(const AssetStore& store,
                                                  std::string_view request_path) {
  for (auto& key : asset_candidates_for_request(request_path)) {
    if (const auto bytes = store.view(key)) {
      std::string type = content_type_for(key);
      return ServedAsset{std::move(key), *bytes, std::move(type)};
    }
  }
  return std::nullopt;
}

std::string content_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".json", "application/json"},
      {".wasm", "application/wasm"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain"},
      {".mp3", "audio/mpeg"},
  }};
  const auto slash = key.rfind('/');
  const auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string extension(name.substr(dot));
    // Only ASCII A to Z is lowered. The extension is read from the last path segment alone, so
    // "/folder.d/file" has none.
    for (auto& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (const auto& [suffix, type] : kTypes) {
      if (extension == suffix) return std::string(type);
    }
  }
  return "application/octet-stream";
}

}  // namespace niral::platform
