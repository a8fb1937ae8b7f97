#pragma once
// Start-up registrations of private messages: the account change resets the
// conversation list, becoming active or inactive tells it, and returning to
// the foreground trims the media folders, through the lifecycle steps this
// library owns.

void registerPrivateMessageServices();
// Empties what registerPrivateMessageServices filled (tests).
void unregisterPrivateMessageServices();
