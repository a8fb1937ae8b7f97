// Property tables and registration of the micro-group, start-up, configuration, push and report records.

#include "records/RecordGroups.h"
#include "records/RecordTableMacros.h"

#include "protocol/ProtocolCommandsBegin.def"
#include "protocol/ConfigCommands.def"
#include "protocol/ProtocolCommandsEnd.def"
#undef NR_RECORD_TABLE

void registerConfigRecords(int& firstError) {
#include "records/RecordRegisterMacros.h"
#include "protocol/ProtocolCommandsBegin.def"
#include "protocol/ConfigCommands.def"
#include "protocol/ProtocolCommandsEnd.def"
#undef NR_RECORD_REGISTER
}
