#pragma once
// Start-up registrations of the micro-group library, in the hooks that the
// lower libraries own:
//   - the "getWQMsgList" handler class (NRGetWQMsgListHandler);
//   - the delete handler's micro-group services: a confirmed deletion reaches
//     every engine of the shared NRWQGroupMsgManager;
//   - the unread poll's mention source: the shared NRWQNewMsgManager.
// Each hook looks the shared manager up on every call, so a manager replaced
// in a test is the one reached. Harmless to repeat. Returns 0 or the
// handler registry's error. The message manager and the new-message manager
// also install their hooks, where none is installed, when their shared
// instance is first made; the program calls this at start-up so that the
// unread poll asks for mentions before any micro-group screen was opened.
int registerMicroGroupServices();

// Removes the two hooks again (tests); the handler class stays registered.
void unregisterMicroGroupServices();
