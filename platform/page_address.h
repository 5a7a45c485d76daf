// Where a window's page comes from. Pages of the asset store live under the
// origin niral://localhost; only those count as the application's own
// (local) pages for the permission check.
#pragma once

#include <string>
#include <string_view>

namespace niral::platform {

inline constexpr std::string_view kAssetScheme = "niral";
inline constexpr std::string_view kAssetHost = "localhost";

// "index.html" and "/?compact" become addresses of the asset store; an
// address with a scheme of its own ("https://…", "about:blank") is kept.
std::string page_address(std::string_view url);

// True for addresses served by the asset scheme on its one host; the scheme
// and the host are compared without regard to case.
bool is_local_page(std::string_view address);

// ASCII comparison without regard to case.
bool same_ignoring_case(std::string_view a, std::string_view b);

}  // namespace niral::platform
