/*
 * Builds the account store's schema once, on the first call, and hands each caller a reference to
 * that same read-only object.
 */
#include "storage/AccountStoreSchema.h"

#include "schema/EntityTables.h"
#include "storage/Schema.h"

namespace storage {

const Schema& accountStoreSchema() {
  static const Schema schema = [] {
    Schema s(kAccountStoreSchemaVersion);
    addTimelineTables(s);
    addDraftTables(s);
    addListTables(s);
    addPrivateMsgTables(s);
    addRelationTables(s);
    return s;
  }();
  return schema;
}

}  // namespace storage
