/*
 * Adds four account tables in two pairs, each pair sharing one definition. Followers and Fans hold
 * full account rows; the two recent tables hold a shorter row with the time of access.
 */
#include "schema/EntityTables.h"
#include "storage/Schema.h"

namespace storage {

void addRelationTables(Schema& schema) {
  constexpr auto I = ColumnType::Integer;
  constexpr auto R = ColumnType::Real;
  constexpr auto T = ColumnType::Text;
  // One definition serves both names, so a column added here appears in both tables and their rows
  // stay interchangeable.
  for (const char* name : {"Followers", "Fans"}) {
    schema.add(TableDef(name,
                        {{"accountId", T},
                         {"nickName", T},
                         {"isVIP", I},
                         {"isForbbiden", I},
                         {"gender", I},
                         {"faceUrl", T},
                         {"isFollower", I},
                         {"isFollowing", I},
                         {"followerAmount", I},
                         {"followingAmount", I}},
                        {{"accountId"}}));
  }
  // accessTime exists just in this pair, as Real; gender, the follow flags and the amounts are
  // left out.
  for (const char* name : {"RecentFollowers", "RecentFans"}) {
    schema.add(TableDef(name,
                        {{"accountId", T}, {"nickName", T}, {"faceUrl", T}, {"isVIP", I}, {"accessTime", R}},
                        {{"accountId"}}));
  }
}

}  // namespace storage
