// Wire structures into records: every copied field of every family, the
// fields that are dropped, absent versus empty, and the (0, 0) position.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WireTestSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/AppRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "wire/Brisel.h"
#include "wire/Converters.h"

using namespace qor;

namespace {

// Every field differs from its default: chars negative, strings valid UTF-8,
// string lists {name, "", number}, structure lists of two elements.
template <class T>
T sampleInConvertersRecordsTest(int seed = 1) {
  // The structure starts at its defaults and is then filled through its type description, so a
  // field added to that description is filled without a change here. The seed varies the values,
  // which lets a test tell two samples of one type apart.
  T value;
  wiretest::fillSample(T::info(), &value, seed);
  return value;
}

// The list without its empty strings, as the converters make it.
std::vector<std::string> withoutEmpty(const std::vector<std::string>& wire) {
  // Only the empty strings go; order and duplicates stay. For example {"x", "", "7"} becomes {"x",
  // "7"}. If nothing is left the result is an empty vector, while the converters' own list may be
  // null, so this helper suits lists with at least one text.
  std::vector<std::string> out;
  for (const auto& s : wire) {
    if (!s.empty()) out.push_back(s);
  }
  return out;
}

// Records a failure for a null list but still returns something to compare, so the calling test
// goes on and reports its other fields too. An empty list that is present passes this check.
std::vector<std::string> listOf(const NRStringList& list) {
  EXPECT_TRUE(list);
  return list ? *list : std::vector<std::string>{};
}

void expectPicInf(const NRDataPicInf& r, const brisel::PicInf& w) {
  EXPECT_EQ(r.picUrl(), w.picUrl);
  EXPECT_EQ(r.picSize(), w.picSize);
  EXPECT_EQ(r.picHeight(), w.picHeight);
  EXPECT_EQ(r.picWidth(), w.picWidth);
  EXPECT_EQ(r.picXDPI(), w.picXDPI);
  EXPECT_EQ(r.picYDPI(), w.picYDPI);
}

// A failed ASSERT leaves only this helper, not the test that called it. It protects the loop here
// from a null list or a shorter one, while the caller carries on with its next check.
void expectPicInfs(const RecordList<NRDataPicInf>& r, const std::vector<brisel::PicInf>& w) {
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), w.size());
  for (std::size_t i = 0; i < w.size(); ++i) expectPicInf(*(*r)[i], w[i]);
}

void expectVideos(const RecordList<NRDataVideo>& r, const std::vector<brisel::Video>& w) {
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), w.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    // The record list holds pointers, so an element takes two dereferences: one for the list and
    // one for the record in it.
    const NRDataVideo& v = *(*r)[i];
    EXPECT_EQ(v.miniPicUrl(), w[i].miniPicUrl);
    EXPECT_EQ(v.realUrl(), w[i].realUrl);
    EXPECT_EQ(v.playerUrl(), w[i].playerUrl);
    EXPECT_EQ(v.title(), w[i].title);
    EXPECT_EQ(v.shortUrl(), w[i].shortUrl);
  }
}

// Takes the pointer and not the record because the position may be missing. It can only be used
// with a wire position that is not (0, 0), as that one converts to null and would fail the first
// check.
void expectGps(const std::shared_ptr<NRDataGpsInfo>& r, const brisel::GpsInf& w) {
  ASSERT_TRUE(r);
  EXPECT_EQ(r->longitude(), w.longitude);
  EXPECT_EQ(r->latitude(), w.latitude);
  EXPECT_EQ(r->altitude(), w.altitude);
  EXPECT_EQ(r->poiId(), w.poiId);
  EXPECT_EQ(r->mchtName(), w.mchtName);
  EXPECT_EQ(r->address(), w.address);
}

// Compares a whole message, including its nested records and lists. It expects a filled sample:
// the lists, the position and the sharing record must be present, so a default message would fail
// here. The private message test uses it for the message it carries.
void expectMessage(const NRDataMessage& r, const brisel::Msg& w) {
  EXPECT_EQ(r.messageId(), w.messageId);
  EXPECT_EQ(r.time(), w.time);
  EXPECT_EQ(r.author(), w.author);
  EXPECT_EQ(r.status(), w.status);
  EXPECT_EQ(r.type(), w.type);
  EXPECT_EQ(r.contentType(), w.contentType);
  EXPECT_EQ(r.source(), w.source);
  EXPECT_EQ(r.accessLevel(), w.accessLevel);
  EXPECT_EQ(r.content(), w.content);
  EXPECT_EQ(r.rootId(), w.rootId);
  EXPECT_EQ(r.rootAuthor(), w.rootAuthor);
  EXPECT_EQ(r.parentId(), w.parentId);
  EXPECT_EQ(r.parentAuthor(), w.parentAuthor);
  // Sample lists have three entries with an empty one in the middle, so the record is expected to
  // hold two. Comparing with the wire list directly would fail.
  EXPECT_EQ(listOf(r.forwardAuthor()), withoutEmpty(w.forwardAuthor));
  EXPECT_EQ(r.replyDepth(), w.replyDepth);
  EXPECT_EQ(listOf(r.imageUrls()), withoutEmpty(w.imageUrls));
  EXPECT_EQ(listOf(r.videoUrls()), withoutEmpty(w.videoUrls));
  EXPECT_EQ(r.extSource(), w.extSource);
  EXPECT_EQ(r.forwardTimes(), w.forwardTimes);
  expectVideos(r.videoArray(), w.videoArray);
  // Both asserts come before the loop, which reads the record list at the indexes of the wire
  // list. If they fail, the rest of this helper is skipped, including the position and sharing
  // checks.
  ASSERT_TRUE(r.audioArray());
  ASSERT_EQ(r.audioArray()->size(), w.audioArray.size());
  for (std::size_t i = 0; i < w.audioArray.size(); ++i) {
    const NRDataAudio& a = *(*r.audioArray())[i];
    const brisel::Audio& wa = w.audioArray[i];
    EXPECT_EQ(a.musicId(), wa.musicId);
    EXPECT_EQ(a.musicSourceId(), wa.musicSourceId);
    EXPECT_EQ(a.url(), wa.url);
    EXPECT_EQ(a.name(), wa.name);
    EXPECT_EQ(a.author(), wa.author);
    EXPECT_EQ(a.source(), wa.source);
    EXPECT_EQ(a.shortUrl(), wa.shortUrl);
    EXPECT_EQ(a.audioTime(), wa.audioTime);
  }
  // The position passes through the (0, 0) rule even inside a message, so this holds only for
  // samples with a real position.
  expectGps(r.gpsInfo(), w.gpsInfo);
  EXPECT_EQ(r.wallId(), w.wallId);
  EXPECT_EQ(r.subCntType(), w.subCntType);
  expectPicInfs(r.picInfList(), w.picInfList);
  EXPECT_EQ(r.wqId(), w.wqId);
  // Unlike the position, the sharing record has no value that makes it disappear. The assert only
  // guards the dereferences that follow.
  ASSERT_TRUE(r.shareInfo());
  EXPECT_EQ(r.shareInfo()->tagNo(), w.shareInfo.tagNo);
  EXPECT_EQ(r.shareInfo()->shareAccId(), w.shareInfo.shareAccId);
  EXPECT_EQ(r.shareInfo()->shareWallId(), w.shareInfo.shareWallId);
  EXPECT_EQ(r.shareInfo()->shareMsgId(), w.shareInfo.shareMsgId);
  EXPECT_EQ(r.shareInfo()->shareTime(), w.shareInfo.shareTime);
  // Properties without a wire field keep their defaults.
  EXPECT_EQ(r.msgType(), 0);
  EXPECT_EQ(r.groupId(), 0);
  EXPECT_FALSE(r.localImageUrls());
  EXPECT_FALSE(r.localVideoArray());
  EXPECT_FALSE(r.localAudioArray());
}

// Shared by the plain account test and the private user test, since a private user carries a
// complete simple account.
void expectSimpleAccount(const NRDataSimpleAccount& r, const brisel::SimpleAccount& w) {
  EXPECT_EQ(r.accountId(), w.accountId);
  EXPECT_EQ(r.nickName(), w.nickName);
  EXPECT_EQ(r.isVIP(), w.isVIP);
  EXPECT_EQ(r.isForbbiden(), w.isForbbiden);
  EXPECT_EQ(r.gender(), w.gender);
  EXPECT_EQ(r.faceUrl(), w.faceUrl);
  EXPECT_EQ(r.isFollower(), w.isFollower);
  EXPECT_EQ(r.isFollowing(), w.isFollowing);
  EXPECT_EQ(r.followerAmount(), w.followerAmount);
  EXPECT_EQ(r.followingAmount(), w.followingAmount);
  EXPECT_EQ(r.lastLocatedLatitude(), w.lastLocatedLatitude);
  EXPECT_EQ(r.lastLocatedLongitude(), w.lastLocatedLongitude);
  EXPECT_EQ(r.lastLocatedTime(), w.lastLocatedTime);
  // This flag is a signed char on the wire and unsigned in the record. Without the cast a sample
  // of -1 would be compared with 255 and fail, although the bits are the same. The flags above are
  // compared without a cast because they keep their value.
  EXPECT_EQ(r.isShield(), static_cast<std::uint8_t>(w.isShield));
  EXPECT_EQ(r.praiseNum(), w.praiseNum);
  EXPECT_EQ(r.headPicNum(), w.headPicNum);
  // The wire account supplies neither of these two, so they must remain unset after conversion:
  // the first absent, the second 0.
  EXPECT_FALSE(r.uin());
  EXPECT_EQ(r.groupId(), 0);
}

// ---- Messages ---------------------------------------------------------------------

TEST(MessageConverters, CopyEveryFieldWithItsNestedRecords) {
  const auto w = sampleInConvertersRecordsTest<brisel::Msg>(3);
  // A precondition of the comparison below: a sample at (0, 0) would lose its position, and
  // expectMessage would then report a missing record instead of an unsuitable sample.
  ASSERT_NE(w.gpsInfo.longitude, 0);
  expectMessage(*msgFromWire(w), w);
}

// The record side knows a difference that the wire does not: a field that was not sent arrives as
// empty and is stored as absent. Code that uses these records has to test for presence before it
// reads a text or a list.
TEST(MessageConverters, EmptyTextsAndListsBecomeAbsent) {
  const brisel::Msg w;  // every field at its default
  const auto r = msgFromWire(w);
  EXPECT_FALSE(r->author());
  EXPECT_FALSE(r->content());
  EXPECT_FALSE(r->rootAuthor());
  EXPECT_FALSE(r->forwardAuthor());
  EXPECT_FALSE(r->imageUrls());
  EXPECT_FALSE(r->videoUrls());
  EXPECT_FALSE(r->videoArray());
  EXPECT_FALSE(r->audioArray());
  EXPECT_FALSE(r->picInfList());
  EXPECT_FALSE(r->gpsInfo());  // (0, 0) is no position
  // The share information is always made, even from its defaults.
  ASSERT_TRUE(r->shareInfo());
  EXPECT_EQ(r->shareInfo()->tagNo(), 0);
  // Inside the sharing record the usual rule applies again: the record is there, but its empty
  // text is absent.
  EXPECT_FALSE(r->shareInfo()->shareAccId());
}

// Both outcomes depend on where the damage lies. The content has eight bytes, of which the last
// two are an unfinished character, so the first six are kept. In the author the bad byte is
// followed by three good ones, too many for a cut-off tail, so the whole text is dropped and not
// even its "a" is kept.
TEST(MessageConverters, CutOffContentIsRecoveredAndBrokenContentDropped) {
  brisel::Msg w;
  w.content = "\xE4\xBB\x8A\xE5\xA4\xA9\xE5\xA4";  // "今天" + two bytes of "天"
  w.author = "a\xFF" "bcd";  // broken more than two bytes before the end
  const auto r = msgFromWire(w);
  EXPECT_EQ(r->content(), "\xE4\xBB\x8A\xE5\xA4\xA9");
  EXPECT_FALSE(r->author());
}

TEST(MessageConverters, ZeroPositionIsDropped) {
  brisel::GpsInf zero;
  // The altitude and the name are set to show that they do not count: a position with other useful
  // fields is still dropped when both coordinates are 0.
  zero.altitude = 30;
  zero.mchtName = "somewhere";
  EXPECT_FALSE(gpsInfFromWire(zero));

  // Only both coordinates at 0 mean no position.
  brisel::GpsInf onAxis = zero;
  // One coordinate is enough to keep the position, so a place exactly on the equator or on the
  // prime meridian is not lost.
  onAxis.latitude = 1;
  ASSERT_TRUE(gpsInfFromWire(onAxis));
  // Starting again from zero resets the latitude, so now the longitude alone has to keep the
  // position. The negative value shows that the test is for not being 0, not for being greater
  // than 0.
  onAxis = zero;
  onAxis.longitude = -1;
  ASSERT_TRUE(gpsInfFromWire(onAxis));

  // A list of nothing but (0, 0) is present and empty.
  auto list = gpsInfArrayFromWire({zero, zero});
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());

  // Mixed: the real positions stay, in order.
  brisel::GpsInf a = sampleInConvertersRecordsTest<brisel::GpsInf>(1), b = sampleInConvertersRecordsTest<brisel::GpsInf>(2);
  list = gpsInfArrayFromWire({a, zero, b});
  ASSERT_TRUE(list);
  // Three elements went in and two came out, so the record at index 1 belongs to wire element 2.
  // Code that pairs positions with another list by index cannot rely on the indexes matching.
  ASSERT_EQ(list->size(), 2u);
  expectGps((*list)[0], a);
  expectGps((*list)[1], b);

  brisel::SmpMsg smp = sampleInConvertersRecordsTest<brisel::SmpMsg>();
  // The rest of the message is a full sample, so only the position can be the reason for the null.
  // The rule holds for a position used as a field just as it does for one converted on its own.
  smp.gpsinfs = zero;
  EXPECT_FALSE(smpMsgFromWire(smp)->gpsinfs());
}

TEST(MessageConverters, PrivateMessage) {
  const auto w = sampleInConvertersRecordsTest<brisel::PrivateMsg>(4);
  const auto r = privateMsgFromWire(w);
  // The assert protects the dereference in the next line, since expectMessage takes a reference.
  ASSERT_TRUE(r->message());
  expectMessage(*r->message(), w.message);
  EXPECT_EQ(r->msgBox(), w.msgBox);
  EXPECT_EQ(r->readFlag(), w.readFlag);
  EXPECT_EQ(r->title(), w.title);
  EXPECT_EQ(r->type(), w.type);
  EXPECT_EQ(r->subType(), w.subType);
  EXPECT_EQ(r->uuid(), w.uuid);
  EXPECT_EQ(r->action(), w.action);
  // Neither the message state nor the group number is filled from the wire, so both keep their
  // defaults even though the sample filled each wire field.
  EXPECT_EQ(r->msgState(), 0);
  EXPECT_EQ(r->groupId(), 0u);
}

TEST(MessageConverters, SmpMsgTakesCharsAsUnsigned) {
  const auto w = sampleInConvertersRecordsTest<brisel::SmpMsg>(5);
  // The casts below prove something only for a negative char. A sample of 5 would look the same
  // signed and unsigned, whereas -3 must arrive as 253.
  ASSERT_LT(w.status, 0);
  const auto r = smpMsgFromWire(w);
  EXPECT_EQ(r->msgId(), w.msgId);
  EXPECT_EQ(r->time(), w.time);
  EXPECT_EQ(r->author(), w.author);
  // The short message widens these chars as unsigned, while the full message in expectMessage
  // keeps the status and type as they were. The same negative status therefore reads differently
  // in the two records.
  EXPECT_EQ(r->status(), static_cast<std::uint8_t>(w.status));
  EXPECT_EQ(r->type(), static_cast<std::uint8_t>(w.type));
  EXPECT_EQ(r->contentType(), static_cast<std::uint8_t>(w.contentType));
  EXPECT_EQ(r->extSource(), w.extSource);
  EXPECT_EQ(r->content(), w.content);
  EXPECT_EQ(r->forwards(), w.forwards);
  EXPECT_EQ(r->rootId(), w.rootId);
  EXPECT_EQ(r->parentId(), w.parentId);
  expectVideos(r->videos(), w.videos);
  // As in the full message, the sample must have a real position here, or the field would be null.
  expectGps(r->gpsinfs(), w.gpsinfs);
  EXPECT_EQ(r->subCntType(), w.subCntType);
  expectPicInfs(r->picUrls(), w.picUrls);
}

// ---- Accounts ---------------------------------------------------------------------

TEST(AccountConverters, SimpleAccount) {
  const auto w = sampleInConvertersRecordsTest<brisel::SimpleAccount>(6);
  expectSimpleAccount(*simpleAccountFromWire(w), w);
}

// The account mixes two sorts of small fields. Most are compared by value, but the black, shield
// and chat flags are unsigned in the record and need the cast, so a sample of -1 is expected as
// 255.
TEST(AccountConverters, Account) {
  const auto w = sampleInConvertersRecordsTest<brisel::Account>(7);
  const auto r = accountFromWire(w);
  EXPECT_EQ(r->accountId(), w.accountId);
  EXPECT_EQ(r->nickName(), w.nickName);
  EXPECT_EQ(r->isVIP(), w.isVIP);
  EXPECT_EQ(r->isVerifyCharName(), w.isVerifyCharName);
  EXPECT_EQ(r->isForbbiden(), w.isForbbiden);
  EXPECT_EQ(r->isBindMobile(), w.isBindMobile);
  EXPECT_EQ(r->isAssistant(), w.isAssistant);
  EXPECT_EQ(r->gender(), w.gender);
  EXPECT_EQ(r->country(), w.country);
  EXPECT_EQ(r->province(), w.province);
  EXPECT_EQ(r->city(), w.city);
  EXPECT_EQ(r->district(), w.district);
  EXPECT_EQ(r->birthYear(), w.birthYear);
  EXPECT_EQ(r->birthMonth(), w.birthMonth);
  EXPECT_EQ(r->birthDay(), w.birthDay);
  EXPECT_EQ(r->age(), w.age);
  EXPECT_EQ(r->summary(), w.summary);
  EXPECT_EQ(r->faceUrl(), w.faceUrl);
  EXPECT_EQ(r->isFollower(), w.isFollower);
  EXPECT_EQ(r->isFollowing(), w.isFollowing);
  EXPECT_EQ(r->followerAmount(), w.followerAmount);
  EXPECT_EQ(r->followingAmount(), w.followingAmount);
  EXPECT_EQ(r->postAmount(), w.postAmount);
  EXPECT_EQ(r->vipSummary(), w.vipSummary);
  EXPECT_EQ(r->isBlack(), static_cast<std::uint8_t>(w.isBlack));
  EXPECT_EQ(r->isShield(), static_cast<std::uint8_t>(w.isShield));
  EXPECT_EQ(r->praiseNum(), w.praiseNum);
  // The picture history follows the rule for string lists: empty addresses are left out, so the
  // record can hold fewer entries than the wire.
  EXPECT_EQ(listOf(r->historyHeadUrlList()), withoutEmpty(w.historyHeadUrlList));
  EXPECT_EQ(r->bChatable(), static_cast<std::uint8_t>(w.bChatable));
  EXPECT_EQ(r->clientType(), w.clientType);
  EXPECT_EQ(r->photoSharedNum(), w.photoSharedNum);
}

TEST(AccountConverters, PrivateUserAndSmpAcc) {
  const auto pu = sampleInConvertersRecordsTest<brisel::PrivateUser>(8);
  const auto r = privateUserFromWire(pu);
  // The nested account is a record of its own behind a pointer, and is checked with the same
  // helper as an account that arrives alone.
  ASSERT_TRUE(r->simpleAccount());
  expectSimpleAccount(*r->simpleAccount(), pu.simpleAccount);
  EXPECT_EQ(r->targetCount(), pu.targetCount);
  EXPECT_EQ(r->targetUnreadCount(), pu.targetUnreadCount);
  EXPECT_EQ(r->type(), pu.type);

  const auto sa = sampleInConvertersRecordsTest<brisel::SmpAcc>(9);
  const auto s = smpAccFromWire(sa);
  EXPECT_EQ(s->accId(), sa.accId);
  EXPECT_EQ(s->nickName(), sa.nickName);
  // The short account treats this flag as unsigned, unlike the simple account, where the similar
  // flag is compared without a cast.
  EXPECT_EQ(s->isVip(), static_cast<std::uint8_t>(sa.isVip));
  EXPECT_EQ(s->faceUrl(), sa.faceUrl);
}

// ---- Topics and places ------------------------------------------------------------

TEST(PlaceConverters, TopicAndSmpTopic) {
  const auto t = sampleInConvertersRecordsTest<brisel::Topic>(10);
  const auto r = topicFromWire(t);
  EXPECT_EQ(r->topicId(), t.topicId);
  EXPECT_EQ(r->text(), t.text);
  EXPECT_EQ(r->time(), t.time);
  EXPECT_EQ(r->totalUser(), t.totalUser);
  EXPECT_EQ(r->totalMessage(), t.totalMessage);
  EXPECT_EQ(r->description(), t.description);
  EXPECT_EQ(r->imgUrl(), t.imgUrl);
  // The switch is a signed char on the wire, so a negative sample has to be compared through its
  // unsigned reading.
  EXPECT_EQ(r->lbsSwitch(), static_cast<std::uint8_t>(t.lbsSwitch));

  const auto st = sampleInConvertersRecordsTest<brisel::SmpTopic>(11);
  const auto s = smpTopicFromWire(st);
  EXPECT_EQ(s->topicId(), st.topicId);
  EXPECT_EQ(s->text(), st.text);
  EXPECT_EQ(s->totalMessage(), st.totalMessage);
  // Nested pictures go through the same conversion as those of messages, so the same helper checks
  // them in number and order.
  expectPicInfs(s->picList(), st.picList);
}

TEST(PlaceConverters, WallKeepsLatitudeBeforeLongitudeAndExtendsAltitude) {
  auto w = sampleInConvertersRecordsTest<brisel::Wall>(12);
  // A negative altitude is needed to see the sign being kept. If the narrow wire value were
  // widened as unsigned, -5 would turn into a large positive number.
  w.altitude = -5;
  const auto r = wallFromWire(w);
  EXPECT_EQ(r->wallId(), w.wallId);
  // Each coordinate is compared with its own wire field, so a swap of the two would be caught as
  // long as the sample gives them different values.
  EXPECT_EQ(r->latitude(), w.latitude);
  EXPECT_EQ(r->longitude(), w.longitude);
  EXPECT_EQ(r->altitude(), -5);
  EXPECT_EQ(r->radius(), w.radius);
  EXPECT_EQ(r->width(), w.width);
  EXPECT_EQ(r->length(), w.length);
  EXPECT_EQ(r->topicId(), w.topicId);
  EXPECT_EQ(r->topicText(), w.topicText);
  EXPECT_EQ(r->regionId(), w.regionId);
  EXPECT_EQ(r->msgCount(), w.msgCount);
  EXPECT_EQ(r->wallName(), w.wallName);
  EXPECT_EQ(r->wallDesc(), w.wallDesc);
  // The image address, visit count, type and heat are read from the wire here, though wallToWire
  // does not write them back.
  EXPECT_EQ(r->imageUrl(), w.imageUrl);
  EXPECT_EQ(r->visitedCount(), w.visitedCount);
  EXPECT_EQ(r->type(), w.type);
  EXPECT_EQ(r->address(), w.address);
  EXPECT_EQ(r->hot(), w.hot);
}

TEST(PlaceConverters, PoiInfoKeepsCoordinatesUnscaled) {
  auto w = sampleInConvertersRecordsTest<brisel::PoiInfo>(13);
  // A negative type shows the extension to the wider field: -2 must stay -2 instead of becoming a
  // large positive number.
  w.type = -2;
  // The coordinates are given as whole numbers and must arrive digit for digit. A conversion to
  // degrees anywhere on this path would change them.
  w.lat = 39916527;
  w.lon = 116397128;
  const auto r = poiInfoFromWire(w);
  EXPECT_EQ(r->poiId(), w.poiId);
  EXPECT_EQ(r->name(), w.name);
  EXPECT_EQ(r->type(), -2);  // sign-extended to 64 bits
  EXPECT_EQ(r->typeName(), w.typeName);
  EXPECT_EQ(r->address(), w.address);
  EXPECT_EQ(r->districtCode(), w.districtCode);
  EXPECT_EQ(r->lat(), 39916527);
  EXPECT_EQ(r->lon(), 116397128);
  EXPECT_EQ(r->distance(), w.distance);
  EXPECT_EQ(r->hotValue(), w.hotValue);
}

// ---- Discovery --------------------------------------------------------------------

TEST(DiscoveryConverters, BannerChannelGroupAndKeptRecord) {
  const auto b = sampleInConvertersRecordsTest<brisel::BannerInfo>(14);
  const auto rb = bannerInfoFromWire(b);
  EXPECT_EQ(rb->bannerId(), b.bannerId);
  // The link type and the click mode are the two chars of the banner and are read as unsigned, so
  // -1 on the wire is 255 in the record. The wider numbers around them are compared as they are.
  EXPECT_EQ(rb->linkType(), static_cast<std::uint8_t>(b.linkType));
  EXPECT_EQ(rb->picUrl(), b.picUrl);
  EXPECT_EQ(rb->linkUrl(), b.linkUrl);
  EXPECT_EQ(rb->startTime(), b.startTime);
  EXPECT_EQ(rb->endTime(), b.endTime);
  EXPECT_EQ(rb->playTime(), b.playTime);
  EXPECT_EQ(rb->secPlayInterTime(), b.secPlayInterTime);
  EXPECT_EQ(rb->showNum(), b.showNum);
  EXPECT_EQ(rb->clickMode(), static_cast<std::uint8_t>(b.clickMode));
  EXPECT_EQ(rb->bannerCodeId(), b.bannerCodeId);
  EXPECT_EQ(rb->bannerGroupId(), b.bannerGroupId);
  EXPECT_EQ(rb->lbsAcceId(), b.lbsAcceId);
  EXPECT_EQ(rb->bannerName(), b.bannerName);

  const auto c = sampleInConvertersRecordsTest<brisel::Channel>(15);
  const auto rc = channelFromWire(c);
  EXPECT_EQ(rc->channelId(), c.channelId);
  EXPECT_EQ(rc->channelName(), c.channelName);
  EXPECT_EQ(rc->summary(), c.summary);
  // The sample's icon list contains an empty address, which is left out, so the record has one
  // entry fewer than the wire list.
  EXPECT_EQ(listOf(rc->iconUrl()), withoutEmpty(c.iconUrl));
  EXPECT_EQ(rc->channelType(), static_cast<std::uint8_t>(c.channelType));
  EXPECT_EQ(rc->parentChannelId(), c.parentChannelId);
  // The content type gets no value from the wire channel and keeps its default of 0, even for a
  // fully filled sample.
  EXPECT_EQ(rc->contentType(), 0);

  const auto g = sampleInConvertersRecordsTest<brisel::GroupInf>(16);
  const auto rg = groupInfFromWire(g);
  EXPECT_EQ(rg->groupId(), g.groupId);
  EXPECT_EQ(rg->groupType(), g.groupType);
  EXPECT_EQ(rg->groupName(), g.groupName);

  const auto k = sampleInConvertersRecordsTest<brisel::KeptRecordInf>(17);
  const auto rk = keptRecordInfFromWire(k);
  EXPECT_EQ(rk->keyword(), k.keyword);
  EXPECT_EQ(rk->updtime(), k.updtime);
}

TEST(DiscoveryConverters, SplashPictureUrlIsDecodedWithoutTailRecovery) {
  auto w = sampleInConvertersRecordsTest<brisel::SplashScreenInfo>(18);
  auto r = splashScreenInfoFromWire(w);
  EXPECT_EQ(r->id(), w.id);
  // A well-formed address passes unchanged, so the stricter decoding makes a difference only for
  // damaged text.
  EXPECT_EQ(r->picUrl(), w.picUrl);
  EXPECT_EQ(r->beginTime(), w.beginTime);
  EXPECT_EQ(r->endTime(), w.endTime);

  // Other texts would recover "微" from this; the splash address stays absent.
  w.picUrl = "\xE5\xBE\xAE\xE5\x8D";
  // Checks the input first: the ordinary text rule does recover something from these bytes.
  // Without this, the absent address in the next line could simply mean that the bytes were beyond
  // recovery for both.
  ASSERT_TRUE(stringFromWire(w.picUrl));
  EXPECT_FALSE(splashScreenInfoFromWire(w)->picUrl());
  // An empty address is absent as well, so for this field null can mean either that nothing was
  // sent or that the text was damaged.
  w.picUrl.clear();
  EXPECT_FALSE(splashScreenInfoFromWire(w)->picUrl());
}

// ---- Micro-groups -----------------------------------------------------------------

TEST(MicroGroupConverters, ListEntryAndDetails) {
  const auto s = sampleInConvertersRecordsTest<brisel::WQSmpInf>(19);
  const auto rs = wqSmpInfFromWire(s);
  EXPECT_EQ(rs->wqId(), s.wqId);
  EXPECT_EQ(rs->wqName(), s.wqName);
  EXPECT_EQ(rs->wqNewMsgNo(), s.wqNewMsgNo);
  EXPECT_EQ(rs->wqIconUrl(), s.wqIconUrl);
  // Read as unsigned, in the list entry as well as in the details below, so the same wire type
  // gives the same number in both records.
  EXPECT_EQ(rs->wqType(), static_cast<std::uint8_t>(s.wqType));

  auto d = sampleInConvertersRecordsTest<brisel::WQDtl>(20);
  // The wire field has 64 bits and the record keeps 32. The value is 4294967301, or 2^32 + 5, so
  // the upper half is lost and 5 remains. A small sample value would come through whole and hide
  // the narrowing.
  d.wqCreateTime = (std::int64_t{1} << 32) + 5;
  const auto rd = wqDtlFromWire(d);
  EXPECT_EQ(rd->wqId(), d.wqId);
  EXPECT_EQ(rd->wqType(), static_cast<std::uint8_t>(d.wqType));
  EXPECT_EQ(rd->wqName(), d.wqName);
  EXPECT_EQ(rd->wqNumber(), d.wqNumber);
  EXPECT_EQ(rd->wqMsgTotal(), d.wqMsgTotal);
  EXPECT_EQ(rd->wqIconUrl(), d.wqIconUrl);
  EXPECT_EQ(rd->wqIntro(), d.wqIntro);
  EXPECT_EQ(rd->wqPublic(), d.wqPublic);
  // The label list and the manager list both lose their empty strings, so their sizes in the
  // record can be smaller than on the wire.
  EXPECT_EQ(listOf(rd->wqLabelList()), withoutEmpty(d.wqLabelList));
  EXPECT_EQ(rd->wqCreateTime(), 5);  // the low 32 bits
  EXPECT_EQ(rd->wqFounder(), d.wqFounder);
  EXPECT_EQ(listOf(rd->wqManagerList()), withoutEmpty(d.wqManagerList));
}

// ---- Configuration and reports ----------------------------------------------------

TEST(ReportConverters, ConfigurationNarrowsTheReportSwitch) {
  auto w = sampleInConvertersRecordsTest<brisel::VylCfgInfo>(21);
  // Only the low byte of the switch reaches the record. 256 is 0x100, whose low byte is 0, and 257
  // is 0x101, whose low byte is 1. The pair shows that the value is cut and neither clamped to 255
  // nor turned into a plain yes or no, as both of those would make 256 nonzero.
  w.reportSwitch = 256;
  auto r = vylCfgInfoFromWire(w);
  EXPECT_EQ(r->type(), static_cast<std::uint8_t>(w.type));
  EXPECT_EQ(r->fileSize(), w.fileSize);
  EXPECT_EQ(r->tryNum(), static_cast<std::uint8_t>(w.tryNum));
  EXPECT_EQ(r->netSwitch(), static_cast<std::uint8_t>(w.netSwitch));
  EXPECT_EQ(r->callInter(), w.callInter);
  EXPECT_EQ(r->reportSwitch(), 0);
  w.reportSwitch = 257;
  EXPECT_EQ(vylCfgInfoFromWire(w)->reportSwitch(), 1);
}

TEST(ReportConverters, StatisticsReport) {
  const auto w = sampleInConvertersRecordsTest<brisel::VylStatInfo>(22);
  const auto r = vylStatInfoFromWire(w);
  EXPECT_EQ(r->uuid(), w.uuid);
  EXPECT_EQ(r->exceptionType(), w.exceptionType);
  EXPECT_EQ(r->exceptionAddress(), w.exceptionAddress);
  EXPECT_EQ(r->crashTime(), w.crashTime);
  EXPECT_EQ(r->threadName(), w.threadName);
  EXPECT_EQ(r->callStack(), w.callStack);
  EXPECT_EQ(r->causeBy(), w.causeBy);
  // The wire list and the record's data are different container types, so the expected bytes are
  // built from the range. Each wire byte must appear once and in order, with zero bytes kept, as
  // this is data and not text.
  EXPECT_EQ(r->eventList(), NRBytes(w.eventList.begin(), w.eventList.end()));
  EXPECT_FALSE(r->osVer());  // read from the wire, not kept
  EXPECT_EQ(r->productId(), w.productId);

  // No event bytes: present, empty data.
  EXPECT_EQ(vylStatInfoFromWire(brisel::VylStatInfo{})->eventList(), NRBytes{});
}

// ---- List forms -------------------------------------------------------------------

TEST(ListConverters, OneRecordPerElementInWireOrder) {
  // Three seeds give three messages to follow by their ids. The size check before the loop also
  // rules out dropped elements, which the position list allows but the message list does not.
  const std::vector<brisel::Msg> wire = {sampleInConvertersRecordsTest<brisel::Msg>(30), sampleInConvertersRecordsTest<brisel::Msg>(31),
                                         sampleInConvertersRecordsTest<brisel::Msg>(32)};
  const auto list = msgArrayFromWire(wire);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  for (std::size_t i = 0; i < wire.size(); ++i) EXPECT_EQ((*list)[i]->messageId(), wire[i].messageId);

  // An empty wire list gives null and not an empty list, in each of the four families tried here.
  // Callers therefore test the list before they ask for its size.
  EXPECT_FALSE(msgArrayFromWire({}));
  EXPECT_FALSE(wallArrayFromWire({}));
  EXPECT_FALSE(picInfArrayFromWire({}));
  EXPECT_FALSE(wqDtlArrayFromWire({}));
}

TEST(ListConverters, ConvertedRecordsAreIndependentOfEachOther) {
  const brisel::Msg w = sampleInConvertersRecordsTest<brisel::Msg>(33);
  const auto a = msgFromWire(w);
  const auto b = msgFromWire(w);
  // These compare pointers, not contents: the two records are equal field by field but must be
  // different objects. The same is asked of the nested position and of the string list, where
  // sharing would be easier to overlook.
  EXPECT_NE(a, b);
  EXPECT_NE(a->gpsInfo(), b->gpsInfo());
  EXPECT_NE(a->forwardAuthor(), b->forwardAuthor());
  // The sample list of three loses its empty entry, so each record starts with two names. After
  // the push the first has three, and the second must still have two; a shared list would show
  // three in both.
  a->forwardAuthor()->push_back("changed");
  EXPECT_EQ(b->forwardAuthor()->size(), 2u);
}

}  // namespace
