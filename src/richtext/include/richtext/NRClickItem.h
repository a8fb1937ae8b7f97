#pragma once
// Tap payloads: what a page view packs when the user taps a part of a list
// (a picture, a video, an audio block, a nickname, a message, a topic, an
// album, a private message, a micro-group, the timeline banner) and hands to
// the base page controller's dispatcher, which switches on the type. A
// payload keeps the records it carries alive until it is released.

#include <cstdint>
#include <memory>

#include "foundation/DataModel.h"

class NRDataMsgRecord;
class NRDataSimpleAccount;
class NRDataTopic;
class NRDataAccount;
class NRDataPrivateMsgRecord;
class NRDataWQSmpInf;
namespace pf::gfx {
class Image;
}

// The types the dispatcher switches on. Type 8 is never made.
enum NRClickItemType : int {
  NRClickItemTypeAudio = 1,
  NRClickItemTypeVideo = 2,
  NRClickItemTypePicture = 3,
  NRClickItemTypeUserInfo = 4,
  NRClickItemTypeTweeter = 5,
  NRClickItemTypeTopic = 6,
  NRClickItemTypeAlbum = 7,
  NRClickItemTypePrivateMessage = 9,
  NRClickItemTypePeltoGroup = 10,
  NRClickItemTypeTimelineBanner = 11,
};

class NRClickItem : public pf::core::Object {
 public:
  explicit NRClickItem(int type) : type_(type) {}
  ~NRClickItem() override;
  int type() const { return type_; }

 private:
  int type_;
};

// An audio block of a timeline.
class NRClickAudio : public NRClickItem {
 public:
  using NRClickItem::NRClickItem;
  NR_PROPERTY(NROptString, audioUrl, AudioUrl)
  NR_PROPERTY(std::shared_ptr<NRDataMsgRecord>, msgRecord, MsgRecord)
  // The view that shows the audio block.
  NR_PROPERTY(pf::core::ObjectRef, imageView, ImageView)
  NR_PROPERTY(NROptString, audioName, AudioName)
  NR_PROPERTY(NROptString, audioAuthor, AudioAuthor)
};

// A video thumbnail.
class NRClickVideo : public NRClickItem {
 public:
  using NRClickItem::NRClickItem;
  NR_PROPERTY(NROptString, videoUrl, VideoUrl)
  NR_PROPERTY(std::shared_ptr<NRDataMsgRecord>, msgRecord, MsgRecord)
};

// A picture held as an object (a payload's default image); pictures are
// values of pf::gfx, not objects.
class NRImageObject : public pf::core::Object {
 public:
  explicit NRImageObject(std::shared_ptr<const pf::gfx::Image> image) : image_(std::move(image)) {}
  ~NRImageObject() override;
  const std::shared_ptr<const pf::gfx::Image>& image() const { return image_; }

 private:
  std::shared_ptr<const pf::gfx::Image> image_;
};

// A picture. pictureType is 1 when made; the private-message page sets 0.
class NRClickPicture : public NRClickItem {
 public:
  using NRClickItem::NRClickItem;
  NR_PROPERTY(NROptString, picUrl, PicUrl)
  NR_PROPERTY(std::shared_ptr<NRDataMsgRecord>, msgRecord, MsgRecord)
  // The thumbnail image shown while the picture loads.
  NR_PROPERTY(pf::core::ObjectRef, defaultImage, DefaultImage)
  NR_PROPERTY_INIT(int, pictureType, PictureType, 1)
};

// A nickname, mention or user row: the account record when known, else the
// account id and nickname.
class NRClickUserInfo : public NRClickItem {
 public:
  using NRClickItem::NRClickItem;
  NR_PROPERTY(std::shared_ptr<NRDataSimpleAccount>, accountRecord, AccountRecord)
  NR_PROPERTY(NROptString, accountId, AccountId)
  NR_PROPERTY(NROptString, nickName, NickName)
};

// A message row. The flags start NO: isKept on the kept-messages list,
// isFromWq in micro-group lists, isFromAtMe on the mentions page.
class NRClickTweeter : public NRClickItem {
 public:
  using NRClickItem::NRClickItem;
  NR_PROPERTY(std::shared_ptr<NRDataMsgRecord>, msgRecord, MsgRecord)
  NR_PROPERTY(bool, isKept, IsKept)
  NR_PROPERTY(bool, isFromWq, IsFromWq)
  NR_PROPERTY(bool, isFromAtMe, IsFromAtMe)
};

// A topic in a message, or a topic row.
class NRClickTopic : public NRClickItem {
 public:
  using NRClickItem::NRClickItem;
  NR_PROPERTY(std::shared_ptr<NRDataTopic>, topicData, TopicData)
  NR_PROPERTY(std::shared_ptr<NRDataMsgRecord>, msgRecord, MsgRecord)
};

// A shared album.
class NRClickAlbum : public NRClickItem {
 public:
  using NRClickItem::NRClickItem;
  NR_PROPERTY(std::shared_ptr<NRDataAccount>, account, Account)
  NR_PROPERTY(NROptString, accountId, AccountId)
};

// A private-message row or its user. replyBtnFlag (NO when made) asks the
// conversation page for its reply button.
class NRClickPrivateMessage : public NRClickItem {
 public:
  using NRClickItem::NRClickItem;
  NR_PROPERTY(std::shared_ptr<NRDataPrivateMsgRecord>, msgRecord, MsgRecord)
  NR_PROPERTY(bool, replyBtnFlag, ReplyBtnFlag)
};

// A micro-group.
class NRClickPeltoGroup : public NRClickItem {
 public:
  using NRClickItem::NRClickItem;
  NR_PROPERTY(std::shared_ptr<NRDataWQSmpInf>, groupInfo, GroupInfo)
};

// The push banner of a timeline.
class NRClickTimelineBanner : public NRClickItem {
 public:
  using NRClickItem::NRClickItem;
};
