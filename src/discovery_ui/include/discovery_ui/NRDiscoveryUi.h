#pragma once
// Start-up registration of the discovery screens: the hall becomes the left
// side's page of type 6 (with its tab index), the search page its page of
// type 5.

void registerDiscoveryUi();
// Puts the shell's placeholder back (tests).
void unregisterDiscoveryUi();
