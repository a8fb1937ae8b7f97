#pragma once
// Result codes of the object store and its sub-stores. Operations that write
// return one of these; loads return null on failure.

enum NRStoreResult : int {
  kNRStoreOk = 0,
  kNRStoreErrorNoStore = -1,     // no account is set, or its file could not be opened
  kNRStoreErrorBadAccount = -2,  // the account id cannot name a store file (empty or too long)
  kNRStoreErrorOpen = -3,        // the file could not be opened or created
  kNRStoreErrorSql = -4,         // a statement or the commit failed; nothing of the operation was kept
  kNRStoreErrorCorrupt = -5,     // the file was damaged; it was moved aside and a new one made
  kNRStoreErrorFull = -6,        // the disk (or the file size allowed) is full; nothing of the operation was kept
};

// The error domain of store failures (NRError::domain).
inline constexpr const char* kNRStoreErrorDomain = "NRPersistentStore";
