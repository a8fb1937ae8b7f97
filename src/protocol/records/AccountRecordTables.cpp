// Property tables and registration of the account, relation, login and private-message records.

#include "records/RecordGroups.h"
#include "records/RecordTableMacros.h"

#include "protocol/ProtocolCommandsBegin.def"
#include "protocol/AccountCommands.def"
#include "protocol/ProtocolCommandsEnd.def"
#undef NR_RECORD_TABLE

void registerAccountRecords(int& firstError) {
#include "records/RecordRegisterMacros.h"
#include "protocol/ProtocolCommandsBegin.def"
#include "protocol/AccountCommands.def"
#include "protocol/ProtocolCommandsEnd.def"
#undef NR_RECORD_REGISTER
}
