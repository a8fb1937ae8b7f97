/*
 * Copies message and account records to and from table rows, column by column. RowWriter and Query
 * look up each column by name, so every table used here must define these names; an unknown one is
 * noted as a failure on the database, not thrown. Writers only bind values, and nothing reaches
 * the table until the caller inserts. Readers take the row that the query's last next() stopped
 * on.
 */
#include "db/RecordColumns.h"

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "storage/NRPersistentStoreForMsg.h"
#include "storage/Rows.h"

namespace storage {

// The order of the setters affects only speed: RowWriter finds a column without a search when it
// directly follows the one set before.
void writeMessageColumns(RowWriter& row, const NRDataMessage& m) {
  row.setInt("msgId", m.messageId())
      .setInt("time", m.time())
      .setText("author", m.author())
      .setInt("status", m.status())
      .setInt("type", m.type())
      .setInt("source", m.source())
      .setInt("accessLevel", m.accessLevel())
      .setText("content", m.content())
      .setInt("rootId", m.rootId())
      .setText("rootAuthor", m.rootAuthor())
      .setInt("parentId", m.parentId())
      .setText("parentAuthor", m.parentAuthor())
      .setInt("forwardTimes", m.forwardTimes())
      .setInt("replyDepth", m.replyDepth());
}

// Reads "contentType" and the flags as well, so the table needs these columns although
// writeMessageColumns does not set them. A NULL number reads as 0 and a NULL text as nullopt.
void readMessageColumns(const Query& row, NRDataMessage& m, NRMsgSideFlags& flags) {
  m.setMessageId(row.int64("msgId"));
  m.setTime(static_cast<std::int32_t>(row.int64("time")));
  m.setAuthor(row.text("author"));
  m.setStatus(static_cast<std::int8_t>(row.int64("status")));
  m.setType(static_cast<std::int8_t>(row.int64("type")));
  m.setContentType(static_cast<std::int8_t>(row.int64("contentType")));
  m.setSource(static_cast<std::int8_t>(row.int64("source")));
  m.setAccessLevel(static_cast<std::int8_t>(row.int64("accessLevel")));
  m.setContent(row.text("content"));
  m.setRootId(row.int64("rootId"));
  m.setRootAuthor(row.text("rootAuthor"));
  m.setParentId(row.int64("parentId"));
  m.setParentAuthor(row.text("parentAuthor"));
  m.setForwardTimes(static_cast<std::int32_t>(row.int64("forwardTimes")));
  m.setReplyDepth(static_cast<std::int16_t>(row.int64("replyDepth")));
  // Only a stored 1 turns a flag on; NULL, 0 or another number gives false.
  flags.imageUrls = row.int64("imageUrlsFlag") == 1;
  flags.audios = row.int64("audiosFlag") == 1;
  flags.videos = row.int64("videosFlag") == 1;
  flags.gpsInfo = row.int64("gpsInfoFlag") == 1;
}

// The id is taken from `accountId` and the record's own is not looked at. nullopt stores NULL.
void writeAccountColumns(RowWriter& row, const NRDataSimpleAccount& a, const std::optional<std::string>& accountId) {
  row.setText("accountId", accountId)
      .setText("nickName", a.nickName())
      .setText("faceUrl", a.faceUrl())
      .setInt("isVIP", a.isVIP())
      .setInt("isForbbiden", a.isForbbiden())
      .setInt("gender", a.gender())
      .setInt("isFollower", a.isFollower())
      .setInt("isFollowing", a.isFollowing())
      .setInt("followerAmount", a.followerAmount())
      .setInt("followingAmount", a.followingAmount());
}

// The id is set just as stored, so an entity that writes it in another form has to turn it back
// itself.
std::shared_ptr<NRDataSimpleAccount> readAccountColumns(const Query& row) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId(row.text("accountId"));
  a->setNickName(row.text("nickName"));
  a->setFaceUrl(row.text("faceUrl"));
  a->setIsVIP(static_cast<std::int8_t>(row.int64("isVIP")));
  a->setIsForbbiden(static_cast<std::int8_t>(row.int64("isForbbiden")));
  a->setGender(static_cast<std::int8_t>(row.int64("gender")));
  a->setIsFollower(static_cast<std::int8_t>(row.int64("isFollower")));
  a->setIsFollowing(static_cast<std::int8_t>(row.int64("isFollowing")));
  a->setFollowerAmount(static_cast<std::int32_t>(row.int64("followerAmount")));
  a->setFollowingAmount(static_cast<std::int32_t>(row.int64("followingAmount")));
  return a;
}

}  // namespace storage
