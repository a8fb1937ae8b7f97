// Property tables and registration of the topic, search, place and discovery records.

#include "records/RecordGroups.h"
#include "records/RecordTableMacros.h"

#include "protocol/ProtocolCommandsBegin.def"
#include "protocol/DiscoveryCommands.def"
#include "protocol/ProtocolCommandsEnd.def"
#undef NR_RECORD_TABLE

void registerDiscoveryRecords(int& firstError) {
#include "records/RecordRegisterMacros.h"
#include "protocol/ProtocolCommandsBegin.def"
#include "protocol/DiscoveryCommands.def"
#include "protocol/ProtocolCommandsEnd.def"
#undef NR_RECORD_REGISTER
}
