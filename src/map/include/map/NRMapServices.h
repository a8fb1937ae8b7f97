#pragma once
// Start-up registrations of the map's data side: the account change resets
// the hot-spot controller through the lifecycle step it owns.

void registerMapServices();
// Empties what registerMapServices filled (tests).
void unregisterMapServices();
