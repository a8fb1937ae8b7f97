#include "schema/EntityTables.h"
#include "storage/Schema.h"

namespace storage {

namespace {

constexpr auto I = ColumnType::Integer;
constexpr auto T = ColumnType::Text;

// A stored private message: the key column (the partner's upper-case id),
// then the message's own columns.
std::vector<ColumnDef> privateMessageColumns(const char* key) {
  return {{key, T},           {"msgBox", I},        {"msgState", I},      {"readFlag", I},
          {"groupId", I},     {"msgId", I},         {"time", I},          {"author", T},
          {"status", I},      {"type", I},          {"contentType", I},   {"source", I},
          {"accessLevel", I}, {"content", T},       {"rootId", I},        {"rootAuthor", T},
          {"parentId", I},    {"parentAuthor", T},  {"forwardTimes", I},  {"replyDepth", I},
          {"imageUrlsFlag", I}, {"audiosFlag", I},  {"videosFlag", I},    {"gpsInfoFlag", I}};
}

std::vector<ColumnDef> accountColumns(std::vector<ColumnDef> columns) {
  columns.insert(columns.end(), {{"accountId", T},
                                 {"nickName", T},
                                 {"faceUrl", T},
                                 {"isVIP", I},
                                 {"isForbbiden", I},
                                 {"gender", I},
                                 {"isFollower", I},
                                 {"isFollowing", I},
                                 {"followerAmount", I},
                                 {"followingAmount", I}});
  return columns;
}

}  // namespace

void addPrivateMsgTables(Schema& schema) {
  schema.add(TableDef("PrivateMsgMainPage", privateMessageColumns("accountId"), {{"accountId"}}));
  schema.add(TableDef("PrivateMsgSessionPage", privateMessageColumns("sessionId"), {{"sessionId", "time"}}));
  auto user = accountColumns({});
  user.push_back({"targetCount", I});
  user.push_back({"targetUnreadCount", I});
  schema.add(TableDef("PrivateUser", std::move(user), {{"accountId"}}));
  schema.add(TableDef("PrivateMsgSimpleAcct", accountColumns({{"sessionId", T}, {"groupId", I}}),
                      {{"sessionId", "groupId"}}));
}

}  // namespace storage
