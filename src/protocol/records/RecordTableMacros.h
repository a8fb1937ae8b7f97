// Macros that turn a group of ProtocolCommands.def into the property tables of
// its records. Include, then the group between ProtocolCommandsBegin.def and
// ProtocolCommandsEnd.def (which undefines them again). No include guard: a
// translation unit that holds several groups (a unity batch) includes it once
// per group.

#include "foundation/AccountRecords.h"
#include "foundation/AppRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/core/ClassRegistry.h"
#include "pf/core/PropertyTableBuilder.h"
#include "pf/gfx/Image.h"
#include "protocol/NRTargetAction.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/NRElement.h"

#define NR_RECORD_TABLE(Class, Base)                      \
  pf::core::PropertyTable Class::makePropertyTable() {    \
    using Self = Class;                                   \
    pf::core::PropertyTable::Builder<Self> builder;       \
    builder.inherit<Base>();

#define NR_REQUEST(Class, Base, fn, servant, tableClass) NR_RECORD_TABLE(Class, Base)
#define NR_RESPONSE(Class, fn, servant) NR_RECORD_TABLE(Class, NRBaseResponse)
#define NR_LOCAL_REQUEST(Class, Base, fn, servant) NR_RECORD_TABLE(Class, Base)
#define NR_LOCAL_RESPONSE(Class, fn, servant) NR_RECORD_TABLE(Class, NRBaseResponse)
#define NR_PARAM(name, Name, type) builder.add(#name, &Self::name##_);
#define NR_PARAM_OPTIONAL(name, Name, type) NR_PARAM(name, Name, type)
#define NR_PARAM_AS(name, Name, type, Cpp) NR_PARAM(name, Name, type)
#define NR_FIELD(Cpp, name, Name) NR_PARAM(name, Name, Cpp)
#define NR_END()            \
  return builder.build(); \
  }
