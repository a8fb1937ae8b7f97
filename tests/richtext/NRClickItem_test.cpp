/*
 * These tests build the click payload classes, fill them and read them back. They cover three
 * things: the type number given at construction comes back, fresh objects start from known values,
 * and payloads hold shared ownership of the records put into them. Each test creates its own
 * payloads, so no state passes from one test to another.
 */
#include <gtest/gtest.h>

#include <functional>

#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "richtext/NRClickItem.h"

namespace {

TEST(ClickItemTest, EachPayloadKeepsTheTypeItWasMadeWith) {
  struct Case {
    int type;
    // The payload classes have different constructors to call, so each row wraps its own in a
    // lambda that returns the common base pointer. One loop can then check type() through
    // NRClickItem for all rows.
    std::function<std::shared_ptr<NRClickItem>(int)> make;
  };
  const Case cases[] = {
      {NRClickItemTypeAudio, [](int t) { return std::make_shared<NRClickAudio>(t); }},
      {NRClickItemTypeVideo, [](int t) { return std::make_shared<NRClickVideo>(t); }},
      {NRClickItemTypePicture, [](int t) { return std::make_shared<NRClickPicture>(t); }},
      {NRClickItemTypeUserInfo, [](int t) { return std::make_shared<NRClickUserInfo>(t); }},
      {NRClickItemTypeTweeter, [](int t) { return std::make_shared<NRClickTweeter>(t); }},
      {NRClickItemTypeTopic, [](int t) { return std::make_shared<NRClickTopic>(t); }},
      {NRClickItemTypeAlbum, [](int t) { return std::make_shared<NRClickAlbum>(t); }},
      {NRClickItemTypePrivateMessage, [](int t) { return std::make_shared<NRClickPrivateMessage>(t); }},
      {NRClickItemTypePeltoGroup, [](int t) { return std::make_shared<NRClickPeltoGroup>(t); }},
      {NRClickItemTypeTimelineBanner, [](int t) { return std::make_shared<NRClickTimelineBanner>(t); }},
  };
  for (const auto& c : cases) EXPECT_EQ(c.make(c.type)->type(), c.type);
}

TEST(ClickItemTest, InitialState) {
  NRClickPicture picture(NRClickItemTypePicture);
  // The picture type starts at 1 rather than 0, so 0 is a value a caller has to set explicitly.
  EXPECT_EQ(picture.pictureType(), 1);
  EXPECT_FALSE(picture.picUrl());
  EXPECT_FALSE(picture.msgRecord());
  picture.setPictureType(0);
  EXPECT_EQ(picture.pictureType(), 0);

  NRClickTweeter tweeter(NRClickItemTypeTweeter);
  EXPECT_FALSE(tweeter.isKept());
  EXPECT_FALSE(tweeter.isFromWq());
  EXPECT_FALSE(tweeter.isFromAtMe());
  EXPECT_FALSE(tweeter.msgRecord());
}

TEST(ClickItemTest, PayloadsCarryWhatWasTapped) {
  auto record = std::make_shared<NRDataMsgRecord>();
  record->setMsgId(42);

  NRClickAudio audio(NRClickItemTypeAudio);
  audio.setAudioUrl("http://pl.example/a.mp3");
  audio.setAudioName("歌");
  audio.setAudioAuthor("歌手");
  audio.setMsgRecord(record);
  EXPECT_EQ(audio.audioUrl(), "http://pl.example/a.mp3");
  EXPECT_EQ(audio.audioName(), "歌");
  EXPECT_EQ(audio.audioAuthor(), "歌手");
  // The payload hands back the record itself, so the id set before attaching it can be read
  // through the payload.
  EXPECT_EQ(audio.msgRecord()->msgId(), 42);

  NRClickUserInfo user(NRClickItemTypeUserInfo);
  user.setAccountId("abc");
  user.setNickName("小明");
  // Setting an id and a nickname does not create an account record. Code that receives this
  // payload must cope with a null record beside a filled id.
  EXPECT_FALSE(user.accountRecord());
  EXPECT_EQ(user.accountId(), "abc");

  NRClickTopic topic(NRClickItemTypeTopic);
  auto topicData = std::make_shared<NRDataTopic>();
  topicData->setText("话题");
  topic.setTopicData(topicData);
  EXPECT_EQ(topic.topicData()->text(), "话题");

  NRClickPeltoGroup group(NRClickItemTypePeltoGroup);
  auto info = std::make_shared<NRDataWQSmpInf>();
  info->setWqId(9);
  group.setGroupInfo(info);
  EXPECT_EQ(group.groupInfo()->wqId(), 9);
}

TEST(ClickItemTest, PayloadKeepsItsRecordsAlive) {
  // Weak pointers observe the records without owning them, so expired() tells whether a payload
  // still holds one.
  std::weak_ptr<NRDataMsgRecord> watchedRecord;
  std::weak_ptr<NRDataPrivateMsgRecord> watchedPrivate;
  std::weak_ptr<NRDataAccount> watchedAccount;
  auto tweeter = std::make_shared<NRClickTweeter>(NRClickItemTypeTweeter);
  auto privateMsg = std::make_shared<NRClickPrivateMessage>(NRClickItemTypePrivateMessage);
  auto album = std::make_shared<NRClickAlbum>(NRClickItemTypeAlbum);
  {
    // The local shared pointers end with this block. After it, the payloads are the only owners
    // left.
    auto record = std::make_shared<NRDataMsgRecord>();
    watchedRecord = record;
    tweeter->setMsgRecord(record);
    auto pm = std::make_shared<NRDataPrivateMsgRecord>();
    watchedPrivate = pm;
    privateMsg->setMsgRecord(pm);
    auto account = std::make_shared<NRDataAccount>();
    watchedAccount = account;
    album->setAccount(account);
  }
  EXPECT_FALSE(watchedRecord.expired());
  EXPECT_FALSE(watchedPrivate.expired());
  EXPECT_FALSE(watchedAccount.expired());
  tweeter.reset();
  privateMsg.reset();
  album.reset();
  // Dropping the payloads frees the records, which shows that no other owner or reference cycle
  // keeps them alive.
  EXPECT_TRUE(watchedRecord.expired());
  EXPECT_TRUE(watchedPrivate.expired());
  EXPECT_TRUE(watchedAccount.expired());
}

}  // namespace
