/*
 * Generates the field tables, class names and table-driven serialisation of four structures.
 * SmpTopic can only be read; the other three also get a writer that walks the same table, so both
 * directions agree on the tags.
 */
#include "wire/PlaceStructs.h"

#include "FieldTable.h"
#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"

namespace brisel {

BRISEL_DEFINE_STRUCT(Topic, "brisel.Topic", BRISEL_TOPIC_FIELDS)
BRISEL_DEFINE_CLASS_NAME(Topic)
BRISEL_DEFINE_READ(Topic)
BRISEL_DEFINE_WRITE(Topic)

BRISEL_DEFINE_STRUCT(SmpTopic, "brisel.SmpTopic", BRISEL_SMPTOPIC_FIELDS)
BRISEL_DEFINE_CLASS_NAME(SmpTopic)
BRISEL_DEFINE_READ(SmpTopic)

BRISEL_DEFINE_STRUCT(Wall, "brisel.Wall", BRISEL_WALL_FIELDS)
BRISEL_DEFINE_CLASS_NAME(Wall)
BRISEL_DEFINE_READ(Wall)
BRISEL_DEFINE_WRITE(Wall)

BRISEL_DEFINE_STRUCT(PoiInfo, "brisel.PoiInfo", BRISEL_POIINFO_FIELDS)
BRISEL_DEFINE_CLASS_NAME(PoiInfo)
BRISEL_DEFINE_READ(PoiInfo)
BRISEL_DEFINE_WRITE(PoiInfo)

}  // namespace brisel
