// Test builds only: lets the environment point the updater at a local server
// and trust a test certificate authority. Production executables do not link
// this, so their updater only ever talks to the configured endpoint.
#pragma once

#include "platform/plugins/updater_plugin.h"

namespace niral::plugins {

// NIRAL_TEST_UPDATE_ENDPOINT replaces the configured endpoint and
// NIRAL_TEST_UPDATE_CA names the only authority to trust, when set.
void apply_updater_test_environment(UpdaterOptions& options);

}  // namespace niral::plugins
