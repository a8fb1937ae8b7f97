#pragma once
// Each group of entities adds its tables to the account store's schema from
// a file of its own; AccountStoreSchema.cpp lists the groups.

namespace storage {

class Schema;

// Timeline message triples, the timeline group list and the media side rows.
void addTimelineTables(Schema& schema);
// "Drafts" and "GPSInfoForDraft".
void addDraftTables(Schema& schema);

}  // namespace storage
