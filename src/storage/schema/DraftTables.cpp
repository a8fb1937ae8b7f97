/*
 * Adds the two draft tables to the schema it is given: the draft itself, with the message or
 * account it relates to, and a separate row for its position. Each definition is a table name, its
 * typed columns and a list of column lists, here a single one holding the draft's number. Nothing
 * in the definitions ties the two numbers together, so code that removes a draft has to deal with
 * both tables.
 */
#include "schema/EntityTables.h"
#include "storage/Schema.h"

namespace storage {

void addDraftTables(Schema& schema) {
  constexpr auto I = ColumnType::Integer;
  constexpr auto R = ColumnType::Real;
  constexpr auto T = ColumnType::Text;
  schema.add(TableDef("Drafts",
                      {{"idx", I},
                       {"postType", I},
                       {"content", T},
                       {"imagePath", T},
                       {"saveDateDouble", R},
                       {"latitude", R},
                       {"longitude", R},
                       {"title", T},
                       {"relAccountId", T},
                       {"relAccountNickName", T},
                       {"relType", I},
                       {"relMessageId", I},
                       {"relContent", T},
                       {"relMessageDate", I},
                       {"relMsgHasImage", I},
                       {"relMsgHasLocation", I},
                       {"realType", I},
                       {"hasChecked", I},
                       {"hasVideo", I},
                       {"videoId", T},
                       {"isWithGpsInfo", I},
                       {"regionId", T},
                       {"wallId", I},
                       {"wallTopic", T},
                       {"imageUrl", T},
                       {"relFaceUrl", T},
                       {"wqId", I},
                       {"wqName", T},
                       {"wqType", I},
                       {"isSynToPelTo", I},
                       {"sendingSince", R}},
                      {{"idx"}}));
  // Longitude and latitude are Integer here but Real in Drafts, so a value can't be copied from
  // one table to the other without converting it to the other's representation.
  schema.add(TableDef("GPSInfoForDraft",
                      {{"draftId", I},
                       {"longitude", I},
                       {"latitude", I},
                       {"altitude", I},
                       {"poiId", I},
                       {"mchtName", T},
                       {"address", T}},
                      {{"draftId"}}));
}

}  // namespace storage
