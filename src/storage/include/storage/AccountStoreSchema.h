#pragma once
// The schema of the per-account store file: every entity of the object store
// and its sub-stores, one table each.

namespace storage {

class Schema;

// Raised by one whenever a table or a column is added.
inline constexpr int kAccountStoreSchemaVersion = 4;

// Built once on first use.
const Schema& accountStoreSchema();

}  // namespace storage
