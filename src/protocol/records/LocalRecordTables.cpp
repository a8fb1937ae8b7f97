// Property tables and registration of the entry-less records.

#include "records/RecordGroups.h"
#include "records/RecordTableMacros.h"

#include "protocol/ProtocolCommandsBegin.def"
#include "protocol/LocalCommands.def"
#include "protocol/ProtocolCommandsEnd.def"
#undef NR_RECORD_TABLE

// Including the group list again under the register macros turns each record line into a
// registerClass call whose error code goes to firstError through keepFirstRegistryError.
void registerLocalRecords(int& firstError) {
#include "records/RecordRegisterMacros.h"
#include "protocol/ProtocolCommandsBegin.def"
#include "protocol/LocalCommands.def"
#include "protocol/ProtocolCommandsEnd.def"
#undef NR_RECORD_REGISTER
}
