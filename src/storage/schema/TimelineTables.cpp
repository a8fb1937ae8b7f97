/*
 * Adds the timeline tables to the schema: sets of message, referenced message and account tables,
 * one table of groups, and the side tables for media, shares and positions. Small builders put
 * shared leading columns in front of each kind's own, so related tables keep the same layout. A
 * table of names drives the loop that makes the sets, and its group flag decides both the extra
 * column and the column lists. With five sets of three, one group table and six side tables, 22
 * tables are added.
 */
#include "schema/EntityTables.h"
#include "storage/Schema.h"

namespace storage {

namespace {

constexpr auto I = ColumnType::Integer;
constexpr auto T = ColumnType::Text;

// The page columns that start every message and account row.
std::vector<ColumnDef> pageColumns(bool group) {
  std::vector<ColumnDef> columns{{"pageType", I}, {"contentType", I}, {"msgSubType", I}};
  // msgGroupId goes right after the three page columns and is a different column from groupId,
  // which the message and account tables have with or without this flag.
  if (group) columns.push_back({"msgGroupId", I});
  return columns;
}

// Gives 26 columns, 3 for the page and 23 for the message, or 27 with msgGroupId. Message and
// referenced message tables both use it, so a change here alters ten tables.
std::vector<ColumnDef> messageColumns(bool group) {
  auto columns = pageColumns(group);
  columns.insert(columns.end(), {{"msgId", I},           {"time", I},          {"author", T},
                                 {"status", I},          {"type", I},          {"source", I},
                                 {"accessLevel", I},     {"content", T},       {"rootId", I},
                                 {"parentId", I},        {"rootAuthor", T},    {"parentAuthor", T},
                                 {"forwardTimes", I},    {"replyDepth", I},    {"groupId", I},
                                 {"extSource", I},       {"subCntType", I},    {"wqId", I},
                                 {"imageUrlsFlag", I},   {"audiosFlag", I},    {"videosFlag", I},
                                 {"picUrlsFlag", I},     {"gpsInfoFlag", I}});
  return columns;
}

// Gives 14 columns, or 15 with msgGroupId. groupId comes last and must stay, because the account
// tables' column list names it.
std::vector<ColumnDef> accountColumns(bool group) {
  auto columns = pageColumns(group);
  columns.insert(columns.end(), {{"accountId", T},   {"nickName", T},       {"faceUrl", T},
                                 {"isVIP", I},       {"isForbbiden", I},    {"gender", I},
                                 {"isFollower", I},  {"isFollowing", I},    {"followerAmount", I},
                                 {"followingAmount", I}, {"groupId", I}});
  return columns;
}

// One set of tables that belong together. The flag must be the same for all three, since the loop
// passes it to each builder.
struct Triple {
  const char* message;
  const char* refMessage;
  const char* account;
  bool group;
};

// The names follow no common pattern (SimpleAccForAtMeVip, RefAcctForTimelineGroup), so they are
// spelled out instead of being built from a suffix. A new set needs just a new row here.
constexpr Triple kTriples[] = {
    {"Message", "RefMessage", "SimpleAccount", false},
    {"MessageForAtMe", "RefMessageForAtMe", "SimpleAccountForAtMe", false},
    {"MessageForAtMeMyFollow", "RefMessageForAtMeFollow", "SimpleAccForAtMeMyFollow", false},
    {"MessageForAtMeVip", "RefMessageForAtMeVip", "SimpleAccForAtMeVip", false},
    {"MsgForTimelineGroup", "RefMsgForTimelineGroup", "RefAcctForTimelineGroup", true},
};

// Side rows: the key columns, then the kind's own.
TableDef sideTable(const char* name, std::vector<ColumnDef> own) {
  // The content type column is msgContentType here but contentType in the message tables, and
  // there is no msgGroupId.
  std::vector<ColumnDef> columns{
      {"pageType", I}, {"msgContentType", I}, {"msgSubType", I}, {"msgId", I}, {"sessionId", T}};
  columns.insert(columns.end(), own.begin(), own.end());
  // Two column lists, because a side row can be looked up within its page type by the number msgId
  // or by the text sessionId.
  return TableDef(name, std::move(columns), {{"pageType", "msgId"}, {"pageType", "sessionId"}});
}

}  // namespace

void addTimelineTables(Schema& schema) {
  for (const auto& triple : kTriples) {
    const bool g = triple.group;
    // For a group set this is pageType, msgGroupId, time; otherwise pageType, time. Putting time
    // last suits reading one page's rows in time order.
    std::vector<std::string> byTime = g ? std::vector<std::string>{"pageType", "msgGroupId", "time"}
                                        : std::vector<std::string>{"pageType", "time"};
    // Same shape with groupId in place of time, which suits fetching the rows that share a groupId
    // together.
    std::vector<std::string> byBatch = g ? std::vector<std::string>{"pageType", "msgGroupId", "groupId"}
                                         : std::vector<std::string>{"pageType", "groupId"};
    // Messages are listed by time, while the referenced messages and accounts below are listed by
    // groupId.
    schema.add(TableDef(triple.message, messageColumns(g), {byTime}));
    schema.add(TableDef(triple.refMessage, messageColumns(g), {byBatch}));
    schema.add(TableDef(triple.account, accountColumns(g), {byBatch}));
  }
  // No column list is given, and msgGroupId is the column it shares with the group set's tables.
  schema.add(TableDef("MsgTimelineGroupInfo",
                      {{"msgGroupId", I}, {"msgGroupType", I}, {"msgGroupName", T}, {"groupIndex", I}}));

  schema.add(sideTable("ImageUrls", {{"url", T}, {"isLocal", I}}));
  schema.add(sideTable("Videos", {{"miniPicUrl", T},
                                  {"realUrl", T},
                                  {"playerUrl", T},
                                  {"title", T},
                                  {"shortUrl", T},
                                  {"isLocal", I}}));
  schema.add(sideTable("Audios", {{"url", T},
                                  {"name", T},
                                  {"author", T},
                                  {"source", T},
                                  {"shortUrl", T},
                                  {"musicId", I},
                                  {"musicSourceId", I},
                                  {"isLocal", I}}));
  schema.add(sideTable("PicUrls", {{"picUrl", T},
                                   {"picSize", I},
                                   {"picHeight", I},
                                   {"picWidth", I},
                                   {"picXDPI", I},
                                   {"picYDPI", I}}));
  schema.add(sideTable("ShareInfo", {{"tagNo", I},
                                     {"shareAccId", T},
                                     {"shareWallId", I},
                                     {"shareMsgId", I},
                                     {"shareTime", I}}));
  // Longitude and latitude are Integer, as in GPSInfoForDraft, not Real as in Drafts.
  schema.add(sideTable("GPSInfoForMessage", {{"longitude", I},
                                             {"latitude", I},
                                             {"poiId", I},
                                             {"altitude", I},
                                             {"mchtName", T},
                                             {"address", T}}));
}

}  // namespace storage
