#include "schema/EntityTables.h"
#include "storage/Schema.h"

namespace storage {

namespace {

// Column types, named apart from the other schema files' (unity batches).
constexpr auto kPmInt = ColumnType::Integer;
constexpr auto kPmText = ColumnType::Text;

// A stored private message: the key column (the partner's upper-case id),
// then the message's own columns.
std::vector<ColumnDef> privateMessageColumns(const char* key) {
  return {{key, kPmText},        {"msgBox", kPmInt},       {"msgState", kPmInt},     {"readFlag", kPmInt},
          {"groupId", kPmInt},   {"msgId", kPmInt},        {"time", kPmInt},         {"author", kPmText},
          {"status", kPmInt},    {"type", kPmInt},         {"contentType", kPmInt},  {"source", kPmInt},
          {"accessLevel", kPmInt}, {"content", kPmText},   {"rootId", kPmInt},       {"rootAuthor", kPmText},
          {"parentId", kPmInt},  {"parentAuthor", kPmText}, {"forwardTimes", kPmInt}, {"replyDepth", kPmInt},
          {"imageUrlsFlag", kPmInt}, {"audiosFlag", kPmInt}, {"videosFlag", kPmInt}, {"gpsInfoFlag", kPmInt}};
}

std::vector<ColumnDef> privateAccountColumns(std::vector<ColumnDef> columns) {
  columns.insert(columns.end(), {{"accountId", kPmText},
                                 {"nickName", kPmText},
                                 {"faceUrl", kPmText},
                                 {"isVIP", kPmInt},
                                 {"isForbbiden", kPmInt},
                                 {"gender", kPmInt},
                                 {"isFollower", kPmInt},
                                 {"isFollowing", kPmInt},
                                 {"followerAmount", kPmInt},
                                 {"followingAmount", kPmInt}});
  return columns;
}

}  // namespace

void addPrivateMsgTables(Schema& schema) {
  schema.add(TableDef("PrivateMsgMainPage", privateMessageColumns("accountId"), {{"accountId"}}));
  schema.add(TableDef("PrivateMsgSessionPage", privateMessageColumns("sessionId"), {{"sessionId", "time"}}));
  auto user = privateAccountColumns({});
  user.push_back({"targetCount", kPmInt});
  user.push_back({"targetUnreadCount", kPmInt});
  schema.add(TableDef("PrivateUser", std::move(user), {{"accountId"}}));
  schema.add(TableDef("PrivateMsgSimpleAcct", privateAccountColumns({{"sessionId", kPmText}, {"groupId", kPmInt}}),
                      {{"sessionId", "groupId"}}));
  // One row per conversation whose input holds text (or a mode): what the
  // user typed and did not send.
  schema.add(TableDef("PrivateMsgSessionMode",
                      {{"sessionId", kPmText}, {"textContent", kPmText}, {"sessionMode", kPmInt}}, {{"sessionId"}}));
}

}  // namespace storage
