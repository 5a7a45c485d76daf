#include "platform/page_address.h"

#include <algorithm>
#include <cctype>

namespace niral::platform {
namespace {

// RFC 3986 scheme: a letter, then letters, digits, '+', '-' or '.', then ':'.
bool has_scheme(std::string_view url) {
  const auto colon = url.find(':');
  // ":x" is not a scheme, and "index.html" has no colon at all, so both are treated as paths.
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  return std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

std::string origin() { return std::string(kAssetScheme) + "://" + std::string(kAssetHost); }

}  // namespace

std::string page_address(std::string_view url) {
  if (has_scheme(url)) return std::string(url);
  if (url.starts_with('/')) return origin() + std::string(url);
  return origin() + "/" + std::string(url);
}

bool is_local_page(std::string_view address) {
  const std::string prefix = origin();
  if (!address.starts_with(prefix)) return false;
  const auto rest = address.substr(prefix.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace niral::platform
