/*
 * Each variable, when set and non-empty, overrides one updater option: the endpoint list becomes
 * just that endpoint, or the CA bundle becomes that path.
 */
#include "tests/plugins/updater_test_hooks.h"

#include <cstdlib>

namespace niral::plugins {

void apply_updater_test_environment(UpdaterOptions& options) {
  if (const char* endpoint = std::getenv("NIRAL_TEST_UPDATE_ENDPOINT"); endpoint && *endpoint) {
    options.endpoints_override = {endpoint};
  }
  if (const char* authority = std::getenv("NIRAL_TEST_UPDATE_CA"); authority && *authority) {
    options.https.ca_bundle = authority;
  }
}

}  // namespace niral::plugins
