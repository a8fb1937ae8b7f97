/*
 * Writes, reads and deletes the attachment rows kept beside timeline messages: images, videos,
 * audios, picture infos, share infos and positions. Rows are tied to their message by page type,
 * content type, sub type, message id and session id; setKey writes that key and sideKey builds the
 * matching condition for reads and deletes, so the two must change together. Saving, building and
 * deleting work on the database passed in and open no transaction and take no lock themselves. The
 * lock here guards just the weak database handle.
 */
#include "storage/NRPersistentStoreForMsg.h"

#include <mutex>

#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "storage/Database.h"
#include "storage/Rows.h"
#include "storage/StoreResult.h"

namespace {

using storage::Predicate;
using storage::RowWriter;

// Picture infos are kept for pages of this sub type (picture pages) only.
constexpr std::uint8_t kPicturePageSubType = 6;

// The key of a page's side rows (and of one message's when an id is given).
Predicate sideKey(const MsgTypeParam& page, const NROptString& sessionId, const std::int64_t* msgId) {
  // Builds the condition from the parts that apply. The page type is always compared; an absent
  // session id puts no limit on the session, and a null msgId widens the match to all messages of
  // the page.
  Predicate where;
  where.equals("pageType", std::int64_t{page.timeLineType});
  if (msgId) where.equals("msgId", *msgId);
  if (sessionId) where.equals("sessionId", *sessionId);
  // The sub types are compared only for pages where they count. Rows always store them, so for
  // other pages rows match whatever their sub types are.
  if (NRPersistentStoreForMsg::comparesSubTypes(page)) {
    where.equals("msgContentType", std::int64_t{page.msgContentType});
    where.equals("msgSubType", std::int64_t{page.msgSubType});
  }
  return where;
}

// Writes all five key columns for every row, including those that sideKey may leave out of its
// comparison.
void setKey(RowWriter& row, const MsgTypeParam& page, std::int64_t msgId, const NROptString& sessionId) {
  row.setInt("pageType", page.timeLineType)
      .setInt("msgContentType", page.msgContentType)
      .setInt("msgSubType", page.msgSubType)
      .setInt("msgId", msgId)
      .setText("sessionId", sessionId);
}

// The name must be in the schema, since the result of the lookup is dereferenced directly.
const storage::TableDef& messageTable(storage::Database& db, const char* name) { return *db.schema().table(name); }

// ---- One mapping per side entity ----------------------------------------

void writeImageUrls(storage::Database& db, const std::map<std::int64_t, NRStringList>& urls, bool isLocal,
                    const MsgTypeParam& page, const NROptString& sessionId) {
  // One writer serves the whole map, and each url becomes a row of its own under the message's
  // key.
  RowWriter row(db, messageTable(db, "ImageUrls"));
  for (const auto& [msgId, list] : urls) {
    if (!list) continue;
    for (const auto& url : *list) {
      setKey(row, page, msgId, sessionId);
      // Remote and local urls share one table, and this flag is what lets the read split them
      // again.
      row.setText("url", url).setInt("isLocal", isLocal ? 1 : 0).insert();
    }
  }
}

// Called once for remote and once for local videos. A null list or a null entry is skipped without
// affecting the other messages.
void writeVideos(storage::Database& db, const std::map<std::int64_t, NRList<std::shared_ptr<NRDataVideo>>>& videos,
                 bool isLocal, const MsgTypeParam& page, const NROptString& sessionId) {
  RowWriter row(db, messageTable(db, "Videos"));
  for (const auto& [msgId, list] : videos) {
    if (!list) continue;
    for (const auto& video : *list) {
      if (!video) continue;
      setKey(row, page, msgId, sessionId);
      row.setText("miniPicUrl", video->miniPicUrl())
          .setText("realUrl", video->realUrl())
          .setText("playerUrl", video->playerUrl())
          .setText("title", video->title())
          .setText("shortUrl", video->shortUrl())
          .setInt("isLocal", isLocal ? 1 : 0)
          .insert();
    }
  }
}

// Follows the same pattern as the videos, with isLocal separating the two sets in one table.
void writeAudios(storage::Database& db, const std::map<std::int64_t, NRList<std::shared_ptr<NRDataAudio>>>& audios,
                 bool isLocal, const MsgTypeParam& page, const NROptString& sessionId) {
  RowWriter row(db, messageTable(db, "Audios"));
  for (const auto& [msgId, list] : audios) {
    if (!list) continue;
    for (const auto& audio : *list) {
      if (!audio) continue;
      setKey(row, page, msgId, sessionId);
      row.setText("url", audio->url())
          .setText("name", audio->name())
          .setText("author", audio->author())
          .setText("source", audio->source())
          .setText("shortUrl", audio->shortUrl())
          .setInt("musicId", audio->musicId())
          .setInt("musicSourceId", audio->musicSourceId())
          .setInt("isLocal", isLocal ? 1 : 0)
          .insert();
    }
  }
}

// These rows carry no isLocal flag, since there is a single set of picture infos per message.
void writePicInfs(storage::Database& db, const std::map<std::int64_t, NRList<std::shared_ptr<NRDataPicInf>>>& infs,
                  const MsgTypeParam& page, const NROptString& sessionId) {
  RowWriter row(db, messageTable(db, "PicUrls"));
  for (const auto& [msgId, list] : infs) {
    if (!list) continue;
    for (const auto& inf : *list) {
      if (!inf) continue;
      setKey(row, page, msgId, sessionId);
      row.setText("picUrl", inf->picUrl())
          .setInt("picSize", inf->picSize())
          .setInt("picHeight", inf->picHeight())
          .setInt("picWidth", inf->picWidth())
          .setInt("picXDPI", inf->picXDPI())
          .setInt("picYDPI", inf->picYDPI())
          .insert();
    }
  }
}

// A message has at most one share info, so the map holds single objects and each gives at most one
// row.
void writeShareInfos(storage::Database& db, const std::map<std::int64_t, std::shared_ptr<NRDataShareInfo>>& infos,
                     const MsgTypeParam& page, const NROptString& sessionId) {
  RowWriter row(db, messageTable(db, "ShareInfo"));
  for (const auto& [msgId, info] : infos) {
    if (!info) continue;
    setKey(row, page, msgId, sessionId);
    row.setInt("tagNo", info->tagNo())
        .setText("shareAccId", info->shareAccId())
        .setInt("shareWallId", info->shareWallId())
        .setInt("shareMsgId", info->shareMsgId())
        .setInt("shareTime", info->shareTime())
        .insert();
  }
}

// One row per message with a position; messages mapped to null get none.
void writeGpsInfos(storage::Database& db, const std::map<std::int64_t, std::shared_ptr<NRDataGpsInfo>>& infos,
                   const MsgTypeParam& page, const NROptString& sessionId) {
  RowWriter row(db, messageTable(db, "GPSInfoForMessage"));
  for (const auto& [msgId, gps] : infos) {
    if (!gps) continue;
    setKey(row, page, msgId, sessionId);
    row.setInt("longitude", gps->longitude())
        .setInt("latitude", gps->latitude())
        .setInt("poiId", gps->poiId())
        .setInt("altitude", gps->altitude())
        .setText("mchtName", gps->mchtName())
        .setText("address", gps->address())
        .insert();
  }
}

// Reading by rowid returns attachments in the order they were inserted. Where one row is wanted,
// it picks the earliest.
constexpr const char* kRowOrder = "rowid";

}  // namespace

NRPersistentStoreForMsg::NRPersistentStoreForMsg() = default;
NRPersistentStoreForMsg::~NRPersistentStoreForMsg() = default;

void NRPersistentStoreForMsg::setPersistentStoreCoordinator(std::weak_ptr<storage::Database> database) {
  std::lock_guard guard(lock_);
  // Held weakly, so this object does not keep the database alive.
  database_ = std::move(database);
}

std::shared_ptr<storage::Database> NRPersistentStoreForMsg::persistentStoreCoordinator() const {
  std::lock_guard guard(lock_);
  // Gives null if no database was set or if its owners have released it, so the caller must test
  // the result.
  return database_.lock();
}

// Any nonzero content type or sub type makes both count. When both are 0, the configuration
// decides from the page type and group id: content type 0 with sub type 6 is true at once, while 0
// with 0 has to ask.
bool NRPersistentStoreForMsg::comparesSubTypes(const MsgTypeParam& page) {
  if (page.msgContentType != 0 || page.msgSubType != 0) return true;
  return NRConfig::isValidOfSubTypeField(page.timeLineType, page.msgGroupId);
}

int NRPersistentStoreForMsg::saveMsgAdditionalData(storage::Database& db, const NRMsgAdditionalData& data,
                                                   const MsgTypeParam& page, const NROptString& sessionId) {
  // The write helpers return nothing, so success is judged by whether the database's failure count
  // moves while they run.
  const auto failuresBefore = db.failureCount();
  // Rows are only added here. Removing a page's earlier rows is left to
  // deleteAdditionalDataForMsg.
  writeImageUrls(db, data.imageUrls, false, page, sessionId);
  writeImageUrls(db, data.localImageUrls, true, page, sessionId);
  writeVideos(db, data.videos, false, page, sessionId);
  writeVideos(db, data.localVideos, true, page, sessionId);
  writeAudios(db, data.audios, false, page, sessionId);
  writeAudios(db, data.localAudios, true, page, sessionId);
  // For any other sub type the picture infos in the data are left unsaved.
  if (page.msgSubType == kPicturePageSubType) writePicInfs(db, data.picInfs, page, sessionId);
  writeShareInfos(db, data.shareInfos, page, sessionId);
  writeGpsInfos(db, data.gpsInfos, page, sessionId);
  // With a count of 3 before and 3 after, the save succeeded; with 4 after, the result of the
  // latest failure is returned, even if later writes went through.
  return db.failureCount() == failuresBefore ? kNRStoreOk : db.lastFailureResult();
}

void NRPersistentStoreForMsg::buildMsgAdditionalData(storage::Database& db, NRDataMessage& message,
                                                     std::int64_t msgId, const NRMsgSideFlags& flags,
                                                     const MsgTypeParam& page, const NROptString& sessionId) {
  // One condition for this message, shared by all the queries below.
  const Predicate key = sideKey(page, sessionId, &msgId);
  // Each flag spares a query for a kind of attachment that the caller does not expect.
  if (flags.imageUrls) {
    auto plain = NRMakeList<std::string>();
    auto local = NRMakeList<std::string>();
    storage::Query rows(db, messageTable(db, "ImageUrls"), key, kRowOrder);
    while (rows.next()) (rows.int64("isLocal") ? local : plain)->push_back(rows.text("url").value_or(""));
    // Set only when rows were found, so otherwise the message keeps what it already had. Audios
    // and videos follow the same rule.
    if (!plain->empty()) message.setImageUrls(plain);
    if (!local->empty()) message.setLocalImageUrls(local);
  }
  if (flags.audios) {
    auto plain = NRMakeList<std::shared_ptr<NRDataAudio>>();
    auto local = NRMakeList<std::shared_ptr<NRDataAudio>>();
    storage::Query rows(db, messageTable(db, "Audios"), key, kRowOrder);
    while (rows.next()) {
      auto audio = std::make_shared<NRDataAudio>();
      audio->setMusicId(static_cast<std::int32_t>(rows.int64("musicId")));
      audio->setMusicSourceId(static_cast<std::int32_t>(rows.int64("musicSourceId")));
      audio->setUrl(rows.text("url"));
      audio->setName(rows.text("name"));
      audio->setAuthor(rows.text("author"));
      audio->setSource(rows.text("source"));
      audio->setShortUrl(rows.text("shortUrl"));
      (rows.int64("isLocal") ? local : plain)->push_back(std::move(audio));
    }
    if (!plain->empty()) message.setAudioArray(plain);
    if (!local->empty()) message.setLocalAudioArray(local);
  }
  if (flags.videos) {
    auto plain = NRMakeList<std::shared_ptr<NRDataVideo>>();
    auto local = NRMakeList<std::shared_ptr<NRDataVideo>>();
    storage::Query rows(db, messageTable(db, "Videos"), key, kRowOrder);
    while (rows.next()) {
      auto video = std::make_shared<NRDataVideo>();
      video->setMiniPicUrl(rows.text("miniPicUrl"));
      video->setRealUrl(rows.text("realUrl"));
      video->setPlayerUrl(rows.text("playerUrl"));
      video->setTitle(rows.text("title"));
      video->setShortUrl(rows.text("shortUrl"));
      (rows.int64("isLocal") ? local : plain)->push_back(std::move(video));
    }
    if (!plain->empty()) message.setVideoArray(plain);
    if (!local->empty()) message.setLocalVideoArray(local);
  }
  if (flags.gpsInfo) {
    // A message carries one position, so at most one row is read. Without a row the message's
    // position is not touched.
    storage::Query rows(db, messageTable(db, "GPSInfoForMessage"), key, kRowOrder, 1);
    if (rows.next()) {
      auto gps = std::make_shared<NRDataGpsInfo>();
      gps->setLongitude(rows.int64("longitude"));
      gps->setLatitude(rows.int64("latitude"));
      gps->setPoiId(rows.int64("poiId"));
      gps->setAltitude(static_cast<std::int32_t>(rows.int64("altitude")));
      gps->setMchtName(rows.text("mchtName"));
      gps->setAddress(rows.text("address"));
      message.setGpsInfo(std::move(gps));
    }
  }
  // Both flags are needed: one for the caller asking for picture infos, one for the message having
  // them.
  if (flags.askPicInfs && flags.picInfs) {
    auto list = NRMakeList<std::shared_ptr<NRDataPicInf>>();
    storage::Query rows(db, messageTable(db, "PicUrls"), key, kRowOrder);
    while (rows.next()) {
      auto inf = std::make_shared<NRDataPicInf>();
      inf->setPicUrl(rows.text("picUrl"));
      inf->setPicSize(static_cast<std::int32_t>(rows.int64("picSize")));
      inf->setPicHeight(static_cast<std::int32_t>(rows.int64("picHeight")));
      inf->setPicWidth(static_cast<std::int32_t>(rows.int64("picWidth")));
      inf->setPicXDPI(static_cast<std::int32_t>(rows.int64("picXDPI")));
      inf->setPicYDPI(static_cast<std::int32_t>(rows.int64("picYDPI")));
      list->push_back(std::move(inf));
    }
    // Set even when no row was found, unlike the lists above, so an empty list here means the rows
    // were looked for.
    message.setPicInfList(list);
  }
  // Share info has no flag, so this query runs for every message that is built.
  storage::Query share(db, messageTable(db, "ShareInfo"), key, kRowOrder, 1);
  if (share.next()) {
    auto info = std::make_shared<NRDataShareInfo>();
    info->setTagNo(static_cast<std::int32_t>(share.int64("tagNo")));
    info->setShareAccId(share.text("shareAccId"));
    info->setShareWallId(share.int64("shareWallId"));
    info->setShareMsgId(share.int64("shareMsgId"));
    info->setShareTime(static_cast<std::int32_t>(share.int64("shareTime")));
    message.setShareInfo(std::move(info));
  }
}

// Deletes the side rows of a whole page, not of one message, and limits them to a session only
// when an id is given.
int NRPersistentStoreForMsg::deleteAdditionalDataForMsg(storage::Database& db, const MsgTypeParam& page,
                                                        const NROptString& sessionId) {
  const Predicate key = sideKey(page, sessionId, nullptr);
  int result = kNRStoreOk;
  // A failure in one table does not stop the others from being cleared. If several fail, the
  // result of the last failing one is returned; a later success does not overwrite it.
  for (const char* name : {"ImageUrls", "Audios", "Videos", "GPSInfoForMessage", "ShareInfo", "PicUrls"}) {
    const int r = storage::deleteRows(db, messageTable(db, name), key);
    if (r != kNRStoreOk) result = r;
  }
  return result;
}
