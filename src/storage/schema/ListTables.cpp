/*
 * Adds the small standalone lists to the schema, one table each. Most definitions end with a list
 * of column lists, while three tables give none. The time columns don't share one type, so a
 * reader has to bind each by its own table's definition.
 */
#include "schema/EntityTables.h"
#include "storage/Schema.h"

namespace storage {

void addListTables(Schema& schema) {
  constexpr auto I = ColumnType::Integer;
  constexpr auto R = ColumnType::Real;
  constexpr auto T = ColumnType::Text;
  schema.add(TableDef("SearchHistory", {{"word", T}, {"accessTime", R}}, {{"word"}}));
  // The column list is contentType with channelIndex, not channelId: it suits reading one content
  // type's channels in their index order.
  schema.add(TableDef("ChannelEntity",
                      {{"channelId", I},
                       {"channelName", T},
                       {"summary", T},
                       {"channelType", I},
                       {"parentChannelId", I},
                       {"channelIndex", I},
                       {"contentType", I}},
                      {{"contentType", "channelIndex"}}));
  schema.add(TableDef("ChannelIconEntity", {{"channelId", I}, {"iconUrl", T}}, {{"channelId"}}));
  // No column list is given for this table. Its first column is called index, a keyword in SQLite,
  // so raw SQL there must quote it.
  schema.add(TableDef("WQSmpInfEntity", {{"index", I}, {"name", T}, {"wqId", I}, {"type", I}, {"url", T}}));
  schema.add(TableDef("PushBannerData",
                      {{"bannerId", I},
                       {"linkType", I},
                       {"picUrl", T},
                       {"linkUrl", T},
                       {"startTime", I},
                       {"endTime", I},
                       {"playTime", I},
                       {"secPlayInterTime", I},
                       {"showNum", I},
                       {"clickMode", I},
                       {"bannerCodeId", I},
                       {"bannerGroupId", I},
                       {"lbsAcceId", I},
                       {"bannerName", T}},
                      {{"bannerId"}}));
  // updateTime is Integer, unlike the Real accessTime of SearchHistory.
  schema.add(TableDef("KeptRecordInfo", {{"keyWord", T}, {"updateTime", I}}, {{"keyWord"}}));
  schema.add(TableDef("UserInputTopic", {{"topic", T}, {"idx", I}}));
  schema.add(TableDef("KeptTopic",
                      {{"topicId", I}, {"text", T}, {"time", I}, {"totalUser", I}, {"totalMessage", I}}));
}

}  // namespace storage
