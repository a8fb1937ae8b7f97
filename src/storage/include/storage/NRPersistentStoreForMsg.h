#pragma once
// NRPersistentStoreForMsg: the common base of the timeline and private-message
// sub-stores. It keeps the media side rows of stored messages (image URLs,
// videos, audios, picture infos, share info, position) in the six side
// tables "ImageUrls", "Videos", "Audios", "PicUrls", "ShareInfo" and
// "GPSInfoForMessage", one row per element.
//
// Side rows are keyed by page type, the page's content and sub type, an
// optional session id and the message id, and every operation on them uses
// the same key: rows written with a session id are read and deleted with
// that session id (a timeline group's id as "%llu", a conversation's partner),
// so clearing one group or conversation touches its own rows only. Without a
// session id, rows are matched by page type (and message id) alone. Content
// and sub type are compared under the sub-type rule (`comparesSubTypes`).
//
// The owning store sets the database before every call and keeps it; the
// sub-store holds it weakly. Side-data operations run inside the calling
// operation's transaction and take no lock of their own.

#include <cstdint>
#include <map>
#include <memory>

#include "foundation/DataModel.h"
#include "foundation/MsgTypeParam.h"
#include "pf/core/Lock.h"

class NRDataMessage;
class NRDataVideo;
class NRDataAudio;
class NRDataPicInf;
class NRDataGpsInfo;
class NRDataShareInfo;

namespace storage {
class Database;
}

// The side data of a set of messages, each map keyed by message id. A
// message id that appears twice keeps the last value put in.
struct NRMsgAdditionalData {
  std::map<std::int64_t, NRStringList> imageUrls;
  std::map<std::int64_t, NRList<std::shared_ptr<NRDataVideo>>> videos;
  std::map<std::int64_t, NRList<std::shared_ptr<NRDataAudio>>> audios;
  std::map<std::int64_t, NRList<std::shared_ptr<NRDataPicInf>>> picInfs;  // written on sub type 6 pages only
  std::map<std::int64_t, NRStringList> localImageUrls;
  std::map<std::int64_t, NRList<std::shared_ptr<NRDataVideo>>> localVideos;
  std::map<std::int64_t, NRList<std::shared_ptr<NRDataAudio>>> localAudios;
  std::map<std::int64_t, std::shared_ptr<NRDataGpsInfo>> gpsInfos;
  std::map<std::int64_t, std::shared_ptr<NRDataShareInfo>> shareInfos;
};

// Which side data a stored message row says it has.
struct NRMsgSideFlags {
  bool imageUrls = false;
  bool videos = false;
  bool audios = false;
  bool gpsInfo = false;
  bool picInfs = false;     // only looked at when `askPicInfs`
  bool askPicInfs = false;  // private-message rows never ask
};

class NRPersistentStoreForMsg : public pf::core::Object {
 public:
  NRPersistentStoreForMsg();
  ~NRPersistentStoreForMsg() override;

  // The database of the current account (not owned); null when none.
  void setPersistentStoreCoordinator(std::weak_ptr<storage::Database> database);
  std::shared_ptr<storage::Database> persistentStoreCoordinator() const;

  // Whether rows of a page are matched on content and sub type too: when
  // either is not 0, or when both are 0 and the account's sub-type flag of
  // the page (NRConfig isValidOfSubTypeField) is set.
  static bool comparesSubTypes(const MsgTypeParam& page);

  // Inserts the side rows of `data` for `page`; does not commit.
  int saveMsgAdditionalData(storage::Database& db, const NRMsgAdditionalData& data, const MsgTypeParam& page,
                            const NROptString& sessionId);
  // Fills the message's side fields from the side rows of `msgId`, reading
  // only the kinds `flags` name (the share info always). Lists are set only
  // when non-empty, except the picture infos, which are set when asked for.
  void buildMsgAdditionalData(storage::Database& db, NRDataMessage& message, std::int64_t msgId,
                              const NRMsgSideFlags& flags, const MsgTypeParam& page,
                              const NROptString& sessionId);
  // Deletes the side rows of a page (of one session when given); does not commit.
  int deleteAdditionalDataForMsg(storage::Database& db, const MsgTypeParam& page, const NROptString& sessionId);

 protected:
  // The sub-store's own lock, held by each of its public operations (always
  // after the owning store's lock).
  pf::core::RecursiveLock& subStoreLock() const { return lock_; }

 private:
  mutable pf::core::RecursiveLock lock_;
  std::weak_ptr<storage::Database> database_;
};
