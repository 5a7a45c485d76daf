// Where a window's page comes from. Pages of the asset store live under the
// one origin niral://localhost; only those count as the application's own
// (local) pages, for the permission check and for what a window may show.
#pragma once

#include <string>
#include <string_view>

namespace niral::platform {

inline constexpr std::string_view kAssetScheme = "niral";
inline constexpr std::string_view kAssetHost = "localhost";

// "index.html" and "/?compact" become addresses of the asset store; an
// address with a scheme of its own ("https://…", "about:blank") is kept.
std::string page_address(std::string_view url);

// True for addresses of the application's one origin, spelled as the
// application spells it. The engine keeps the case of a host under a scheme
// of its own, so niral://LOCALHOST/ is another origin, with a local storage
// of its own: the application would seem to have lost its settings there.
bool is_local_page(std::string_view address);

}  // namespace niral::platform
