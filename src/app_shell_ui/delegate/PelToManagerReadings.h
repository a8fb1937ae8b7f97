#pragma once
// Start-up wiring between the shell's providers (NRShellHooks) and the logic
// managers they read. The two sides live in separate files because both
// headers name the same notification constants.

#include <array>

#include "pf/core/Value.h"

namespace pelto_startup {

// Home, mentions, private messages, new followers of an unread controller
// (the notification's object, or the shared one).
std::array<int, 4> unreadCountsOf(const pf::core::Value& controller);
bool updateCheckHasLatestVersion();
// Registers the shell's providers over the two readings above.
void registerShellProviders();

}  // namespace pelto_startup
