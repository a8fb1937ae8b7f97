/*
 * Generates the field tables and serialisation of three structures, each with the directions it
 * needs: VylCfgInfo is only read, UpdateInfo is only written, and VylStatInfo does both.
 */
#include "wire/ReportStructs.h"

#include "FieldTable.h"
#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"

namespace brisel {

BRISEL_DEFINE_STRUCT(VylCfgInfo, "brisel.VylCfgInfo", BRISEL_VYLCFGINFO_FIELDS)
BRISEL_DEFINE_CLASS_NAME(VylCfgInfo)
BRISEL_DEFINE_READ(VylCfgInfo)

BRISEL_DEFINE_STRUCT(VylStatInfo, "brisel.VylStatInfo", BRISEL_VYLSTATINFO_FIELDS)
BRISEL_DEFINE_CLASS_NAME(VylStatInfo)
BRISEL_DEFINE_READ(VylStatInfo)
BRISEL_DEFINE_WRITE(VylStatInfo)

BRISEL_DEFINE_STRUCT(UpdateInfo, "brisel.UpdateInfo", BRISEL_UPDATEINFO_FIELDS)
BRISEL_DEFINE_CLASS_NAME(UpdateInfo)
BRISEL_DEFINE_WRITE(UpdateInfo)

}  // namespace brisel
