#pragma once
// A message as the server sends it (NRDataMessage) and its display form
// (NRDataMsgRecord).

#include "foundation/DataModel.h"

class NRDataGpsInfo;
class NRDataPicInf;
class NRDataVideo;
class NRDataAudio;
class NRDataShareInfo;
class NRDataSimpleAccount;
class NRDataWall;
class NRElement;  // an element of lexed message text (rich text)
class NRLexedText;

class NRDataMessage : public NRDataModel {
 public:
  // One "name:value" line per property (a debugging aid).
  std::string description() const;

  NR_PROPERTY(std::int64_t, messageId, MessageId)
  NR_PROPERTY(std::int32_t, time, Time)
  NR_PROPERTY(NROptString, author, Author)
  NR_PROPERTY(std::int8_t, status, Status)
  NR_PROPERTY(std::int8_t, type, Type)
  NR_PROPERTY(std::int8_t, msgType, MsgType)
  NR_PROPERTY(std::int8_t, contentType, ContentType)
  NR_PROPERTY(std::int8_t, source, Source)
  NR_PROPERTY(std::int32_t, extSource, ExtSource)
  NR_PROPERTY(std::int8_t, accessLevel, AccessLevel)
  NR_PROPERTY(NROptString, content, Content)
  NR_PROPERTY(std::int64_t, rootId, RootId)
  NR_PROPERTY(NROptString, rootAuthor, RootAuthor)
  NR_PROPERTY(std::int64_t, parentId, ParentId)
  NR_PROPERTY(NROptString, parentAuthor, ParentAuthor)
  NR_PROPERTY(NRStringList, forwardAuthor, ForwardAuthor)
  NR_PROPERTY(std::int32_t, forwardTimes, ForwardTimes)
  NR_PROPERTY(std::int16_t, replyDepth, ReplyDepth)
  NR_PROPERTY(NRStringList, imageUrls, ImageUrls)
  NR_PROPERTY(NRStringList, videoUrls, VideoUrls)
  NR_PROPERTY(NRList<std::shared_ptr<NRDataVideo>>, videoArray, VideoArray)
  NR_PROPERTY(NRList<std::shared_ptr<NRDataAudio>>, audioArray, AudioArray)
  NR_PROPERTY(std::shared_ptr<NRDataGpsInfo>, gpsInfo, GpsInfo)
  NR_PROPERTY(std::int64_t, wallId, WallId)
  NR_PROPERTY(std::int64_t, wqId, WqId)
  NR_PROPERTY(std::int32_t, groupId, GroupId)
  NR_PROPERTY(NRStringList, localImageUrls, LocalImageUrls)
  NR_PROPERTY(NRList<std::shared_ptr<NRDataVideo>>, localVideoArray, LocalVideoArray)
  NR_PROPERTY(NRList<std::shared_ptr<NRDataAudio>>, localAudioArray, LocalAudioArray)
  NR_PROPERTY(std::int32_t, subCntType, SubCntType)
  NR_PROPERTY(NRList<std::shared_ptr<NRDataPicInf>>, picInfList, PicInfList)
  NR_PROPERTY(std::shared_ptr<NRDataShareInfo>, shareInfo, ShareInfo)
};

// A property kept in the record's Rare part: reading an unset one gives the
// empty value, and setting an empty value makes no Rare part.
#define NR_RARE_PROPERTY(Type, name, Name)                                  \
 public:                                                                    \
  const Type& name() const { return rare_ ? rare_->name : nrEmptyValue<Type>(); } \
  void set##Name(Type value) {                                              \
    if (!rare_) {                                                           \
      if (value == Type{}) return;                                          \
      rare_.make();                                                         \
    }                                                                       \
    rare_->name = std::move(value);                                         \
  }                                                                         \
                                                                            \
 private:

template <class T>
const T& nrEmptyValue() {
  static const T empty{};
  return empty;
}

// The display form of a message. Records order newest first by time.
class NRDataMsgRecord : public pf::core::Object {
 public:
  bool isWQMessage() const;
  bool hasPicture() const;
  bool hasAudio() const;
  bool hasVideo() const;
  bool hasRefPicture() const;
  bool hasRefAudio() const;
  bool hasRefVideo() const;
  bool hasShareAlbum() const;
  bool hasRefShareAlbum() const;
  NROptString shareAlbumAccountId() const;
  NROptString pictureURL() const;
  NROptString videoImageURL() const;
  // Computed every time, never stored.
  bool isHaveImage() const;
  bool isHaveVideo() const;
  bool isHaveAudio() const;
  bool isHaveGps() const;
  bool getisSelfHaveGps() const;

  // -1 when this record is newer (greater time), 1 when older, 0 when equal.
  int compare(const NRDataMsgRecord& other) const;

  // A new record sharing the nested records, lists and strings of this one.
  // wall, wqName, localImageUrl, localVideo and localAudio are not carried over.
  std::shared_ptr<NRDataMsgRecord> copy() const;

  // msgId, forwardTimes and picInf, and those of the referenced record.
  std::string description() const;

  NR_PROPERTY(std::int64_t, msgId, MsgId)
  NR_PROPERTY(std::int64_t, wqId, WqId)
  NR_PROPERTY(std::int32_t, time, Time)
  NR_PROPERTY(std::shared_ptr<NRDataSimpleAccount>, account, Account)
  NR_PROPERTY(std::shared_ptr<NRDataSimpleAccount>, parentAccount, ParentAccount)
  NR_PROPERTY(std::shared_ptr<NRDataSimpleAccount>, rootAccount, RootAccount)
  NR_PROPERTY(std::uint8_t, status, Status)
  NR_PROPERTY(std::uint8_t, type, Type)
  NR_PROPERTY(std::uint8_t, msgType, MsgType)
  NR_PROPERTY(std::uint8_t, contentType, ContentType)
  NR_PROPERTY(std::uint8_t, source, Source)
  NR_PROPERTY(std::uint8_t, wqType, WqType)
  NR_PROPERTY(std::uint8_t, accessLevel, AccessLevel)
  NR_PROPERTY(std::int32_t, extSource, ExtSource)
  NR_PROPERTY(std::int32_t, forwardTimes, ForwardTimes)
  NR_PROPERTY(NROptString, imageUrl, ImageUrl)
  NR_RARE_PROPERTY(NROptString, localImageUrl, LocalImageUrl)
  NR_RARE_PROPERTY(NROptString, videoUrl, VideoUrl)
  NR_RARE_PROPERTY(std::shared_ptr<NRDataVideo>, video, Video)
  NR_RARE_PROPERTY(std::shared_ptr<NRDataAudio>, audio, Audio)
  NR_RARE_PROPERTY(std::shared_ptr<NRDataVideo>, localVideo, LocalVideo)
  NR_RARE_PROPERTY(std::shared_ptr<NRDataAudio>, localAudio, LocalAudio)
  NR_RARE_PROPERTY(std::shared_ptr<NRDataGpsInfo>, gpsInfo, GpsInfo)
  NR_RARE_PROPERTY(std::shared_ptr<NRDataWall>, wall, Wall)
  NR_PROPERTY(std::shared_ptr<NRDataPicInf>, picInf, PicInf)
  NR_PROPERTY(std::shared_ptr<NRDataShareInfo>, shareInfo, ShareInfo)
  NR_PROPERTY(NROptString, showTime, ShowTime)
  NR_RARE_PROPERTY(NROptString, showTimeforDetailContent, ShowTimeforDetailContent)

 public:
  // The source line ("from ..."): few distinct texts, so records may share one.
  const NROptString& showSource() const { return showSource_ ? *showSource_ : nrEmptyValue<NROptString>(); }
  void setShowSource(NROptString value);
  void setSharedShowSource(std::shared_ptr<const NROptString> value) { showSource_ = std::move(value); }

 private:
  std::shared_ptr<const NROptString> showSource_;

  NR_RARE_PROPERTY(NROptString, wqName, WqName)

 public:
  const NROptString& content() const { return content_; }
  // A record whose elements are still to be made from its text makes them
  // first, from the text they were lexed from.
  void setContent(NROptString value);

  // The lexed text as element objects; null when the text was not lexed.
  // Where the record keeps lexed runs, the elements are made on the first
  // call (from any thread) and the same list is handed out afterwards.
  const NRList<std::shared_ptr<NRElement>>& elementArray() const;
  void setElementArray(NRList<std::shared_ptr<NRElement>> value);
  // Keeps the lexed runs of the record's text in place of an element list;
  // null leaves the record with no element list.
  void setLexedText(std::shared_ptr<const NRLexedText> lexed);
  // Whether the element objects are still to be made.
  bool hasPendingElements() const;

 private:
  NROptString content_;
  std::shared_ptr<const NRLexedText> lexedText_;  // null: no element list

  NR_PROPERTY(std::shared_ptr<NRDataMsgRecord>, refMsgRecord, RefMsgRecord)
  NR_PROPERTY(NRFlag, isForged, IsForged)
  NR_PROPERTY(std::int32_t, subCntType, SubCntType)

 private:
  // The properties most records leave empty, held apart so that a record
  // without them does not carry their room; made when one is first set.
  struct Rare {
    NROptString localImageUrl;
    NROptString videoUrl;
    std::shared_ptr<NRDataVideo> video;
    std::shared_ptr<NRDataAudio> audio;
    std::shared_ptr<NRDataVideo> localVideo;
    std::shared_ptr<NRDataAudio> localAudio;
    std::shared_ptr<NRDataGpsInfo> gpsInfo;
    std::shared_ptr<NRDataWall> wall;
    NROptString showTimeforDetailContent;
    NROptString wqName;
  };
  // Owns its Rare part; a copied record gets a copy of it.
  class RarePart {
   public:
    RarePart() = default;
    RarePart(const RarePart& other) : part_(other.part_ ? std::make_unique<Rare>(*other.part_) : nullptr) {}
    RarePart& operator=(const RarePart& other) {
      if (this != &other) part_ = other.part_ ? std::make_unique<Rare>(*other.part_) : nullptr;
      return *this;
    }
    explicit operator bool() const { return part_ != nullptr; }
    Rare* operator->() const { return part_.get(); }
    void make() { part_ = std::make_unique<Rare>(); }

   private:
    std::unique_ptr<Rare> part_;
  };
  RarePart rare_;
};

#undef NR_RARE_PROPERTY
