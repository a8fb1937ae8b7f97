/*
 * Generates the field tables and the table-driven serialisation of five structures. The first
 * three can be read and written, while GroupInf and KeptRecordInf can only be read.
 */
#include "wire/DiscoveryStructs.h"

#include "FieldTable.h"
#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"

namespace brisel {

// className() builds a std::string from the name given here, so it must not be null where
// BRISEL_DEFINE_CLASS_NAME is used too.
BRISEL_DEFINE_STRUCT(Channel, "brisel.Channel", BRISEL_CHANNEL_FIELDS)
BRISEL_DEFINE_CLASS_NAME(Channel)
BRISEL_DEFINE_READ(Channel)
BRISEL_DEFINE_WRITE(Channel)

BRISEL_DEFINE_STRUCT(BannerInfo, "brisel.BannerInfo", BRISEL_BANNERINFO_FIELDS)
BRISEL_DEFINE_CLASS_NAME(BannerInfo)
BRISEL_DEFINE_READ(BannerInfo)
BRISEL_DEFINE_WRITE(BannerInfo)

BRISEL_DEFINE_STRUCT(SplashScreenInfo, "brisel.SplashScreenInfo", BRISEL_SPLASHSCREENINFO_FIELDS)
BRISEL_DEFINE_CLASS_NAME(SplashScreenInfo)
BRISEL_DEFINE_READ(SplashScreenInfo)
BRISEL_DEFINE_WRITE(SplashScreenInfo)

BRISEL_DEFINE_STRUCT(GroupInf, "brisel.GroupInf", BRISEL_GROUPINF_FIELDS)
BRISEL_DEFINE_CLASS_NAME(GroupInf)
BRISEL_DEFINE_READ(GroupInf)

BRISEL_DEFINE_STRUCT(KeptRecordInf, "brisel.KeptRecordInf", BRISEL_KEPTRECORDINF_FIELDS)
BRISEL_DEFINE_CLASS_NAME(KeptRecordInf)
BRISEL_DEFINE_READ(KeptRecordInf)

}  // namespace brisel
