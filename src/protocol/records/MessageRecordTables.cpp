// Property tables and registration of the message and timeline records.

#include "records/RecordGroups.h"
#include "records/RecordTableMacros.h"

#include "protocol/ProtocolCommandsBegin.def"
#include "protocol/MessageCommands.def"
#include "protocol/ProtocolCommandsEnd.def"
#undef NR_RECORD_TABLE

void registerMessageRecords(int& firstError) {
#include "records/RecordRegisterMacros.h"
#include "protocol/ProtocolCommandsBegin.def"
#include "protocol/MessageCommands.def"
#include "protocol/ProtocolCommandsEnd.def"
#undef NR_RECORD_REGISTER
}
