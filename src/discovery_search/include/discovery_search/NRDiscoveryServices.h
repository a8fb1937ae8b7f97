#pragma once
// Start-up registrations of discovery and search: the account change and the
// return to the foreground ask the picture-blog channel-list keeper to query
// its list, through the lifecycle step it owns.

void registerDiscoveryServices();
// Empties what registerDiscoveryServices filled (tests).
void unregisterDiscoveryServices();
