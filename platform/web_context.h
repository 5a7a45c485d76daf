#pragma once

#include <webkit2/webkit2.h>

namespace niral::platform {

// The web context every window of the program shares, tuned for one local
// page that is loaded once and never navigated away from: no page cache or
// memory cache of documents, and a web process that gives back what it can
// spare (caches, unused JIT code, collected heap) as its footprint grows
// instead of holding on to it. Returns a new reference.
WebKitWebContext* make_web_context(WebKitWebsiteDataManager* data_manager);

}  // namespace niral::platform
