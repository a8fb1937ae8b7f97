#pragma once
// Each group of entities adds its tables to the account store's schema from
// a file of its own; AccountStoreSchema.cpp lists the groups.

namespace storage {

class Schema;

// Timeline message triples, the timeline group list and the media side rows.
void addTimelineTables(Schema& schema);
// "Drafts" and "GPSInfoForDraft".
void addDraftTables(Schema& schema);
// The small lists: search history, channels and their icons, micro-groups,
// banners, kept words, typed topics and kept topics.
void addListTables(Schema& schema);
// Conversation list, conversations, partners and their short accounts.
void addPrivateMsgTables(Schema& schema);
// Followed accounts, fans and the recent contacts among them.
void addRelationTables(Schema& schema);

}  // namespace storage
