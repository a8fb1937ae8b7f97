/*
 * Checks the two message records, NRDataMessage and NRDataMsgRecord, together with the attachments
 * they hold. Much of it concerns questions a display record answers from its own attachments and
 * from those of the record it refers to: which of the two counts, and which one supplies the
 * address or account. These tests run through tables whose rows build a record, attach a
 * referenced one where asked, and compare the answers. The rest covers starting values, sort
 * order, copying and the description texts.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"

namespace {

using Rec = std::shared_ptr<NRDataMsgRecord>;

// Makes a display record with just its time set, which is all that the ordering tests need.
Rec record(std::int32_t time = 0) {
  auto r = std::make_shared<NRDataMsgRecord>();
  r->setTime(time);
  return r;
}

// Either address may be absent (nullopt) or present but empty; the video table tries both for
// realUrl.
std::shared_ptr<NRDataVideo> video(NROptString realUrl, NROptString miniPicUrl) {
  auto v = std::make_shared<NRDataVideo>();
  v->setRealUrl(std::move(realUrl));
  v->setMiniPicUrl(std::move(miniPicUrl));
  return v;
}

std::shared_ptr<NRDataAudio> audio(NROptString url) {
  auto a = std::make_shared<NRDataAudio>();
  a->setUrl(std::move(url));
  return a;
}

// Coordinates are whole millionths of a degree, so 39900000 is 39.9 degrees. Latitude comes first
// here, although NRDataGpsInfo prints longitude first.
std::shared_ptr<NRDataGpsInfo> gps(std::int64_t latitude, std::int64_t longitude) {
  auto g = std::make_shared<NRDataGpsInfo>();
  g->setLatitude(latitude);
  g->setLongitude(longitude);
  return g;
}

// A tagNo of 1 marks the share as an album; the table below uses 2 for another kind.
std::shared_ptr<NRDataShareInfo> share(std::int32_t tagNo, NROptString accId) {
  auto s = std::make_shared<NRDataShareInfo>();
  s->setTagNo(tagNo);
  s->setShareAccId(std::move(accId));
  return s;
}

// An absent text, as opposed to "", which is present but empty; the tables rely on the difference.
const NROptString kNone = std::nullopt;

TEST(NRDataMessageTest, NewMessageIsEmpty) {
  NRDataMessage m;
  EXPECT_EQ(m.messageId(), 0);
  EXPECT_EQ(m.time(), 0);
  EXPECT_EQ(m.status(), 0);
  EXPECT_EQ(m.replyDepth(), 0);
  EXPECT_FALSE(m.author());
  EXPECT_FALSE(m.content());
  EXPECT_FALSE(m.forwardAuthor());
  EXPECT_FALSE(m.imageUrls());
  EXPECT_FALSE(m.videoArray());
  EXPECT_FALSE(m.audioArray());
  EXPECT_FALSE(m.gpsInfo());
  EXPECT_FALSE(m.localImageUrls());
  EXPECT_FALSE(m.picInfList());
  EXPECT_FALSE(m.shareInfo());
}

// A text or list can be absent or present with nothing in it, and the setters keep the two apart.
// Setting nullopt or nullptr takes the value away again.
TEST(NRDataMessageTest, AbsentAndEmptyDiffer) {
  NRDataMessage m;
  m.setContent(std::string());
  m.setImageUrls(NRMakeList<std::string>());
  ASSERT_TRUE(m.content());
  EXPECT_TRUE(m.content()->empty());
  ASSERT_TRUE(m.imageUrls());
  EXPECT_TRUE(m.imageUrls()->empty());
  m.setContent(std::nullopt);
  m.setImageUrls(nullptr);
  EXPECT_FALSE(m.content());
  EXPECT_FALSE(m.imageUrls());
}

// Small negative values must come back negative from the message, while the display record must
// return 200 unchanged. As a signed 8-bit number 200 would read as -56.
TEST(NRDataMessageTest, SignedNarrowFieldsKeepTheirSign) {
  NRDataMessage m;
  m.setStatus(-1);
  m.setReplyDepth(-2);
  NRDataMsgRecord r;
  r.setStatus(200);  // unsigned in the display record
  EXPECT_EQ(m.status(), -1);
  EXPECT_EQ(m.replyDepth(), -2);
  EXPECT_EQ(r.status(), 200);
}

TEST(NRDataMessageTest, DescriptionListsPropertiesInOrder) {
  NRDataMessage m;
  m.setMessageId(9000000000LL);
  m.setAuthor("alice");
  m.setForwardAuthor(NRMakeList<std::string>({"bob", "carol"}));
  m.setGpsInfo(gps(39900000, 116400000));
  const std::string d = m.description();
  EXPECT_NE(d.find("messageId:9000000000\n"), std::string::npos);
  EXPECT_NE(d.find("author:alice\n"), std::string::npos);
  EXPECT_NE(d.find("content:(null)\n"), std::string::npos);
  EXPECT_NE(d.find("forwardAuthor:(bob, carol)\n"), std::string::npos);
  // No newline is expected after the latitude, since the position prints its fields on one line
  // separated by commas.
  EXPECT_NE(d.find("latitude:39900000"), std::string::npos);
  std::vector<std::string> names;
  std::size_t begin = 0;
  // Takes one line per step and keeps what stands before its first colon: "messageId:9000000000"
  // gives "messageId". Text after the last newline would be passed over, so finding shareInfo also
  // shows that the final line is closed by a newline.
  for (std::size_t nl; (nl = d.find('\n', begin)) != std::string::npos; begin = nl + 1) {
    names.push_back(d.substr(begin, d.find(':', begin) - begin));
  }
  // The order is part of the expectation, so a property added to the description has to be added
  // here in its place. localImageUrls is a property of the message but is not listed.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "messageId", "time", "author", "status", "type", "msgType", "contentType", "source",
                       "accessLevel", "content", "rootId", "rootAuthor", "parentId", "parentAuthor",
                       "forwardAuthor", "forwardTimes", "replyDepth", "imageUrls", "videoUrls", "videoArray",
                       "audioArray", "gpsInfo", "wallId", "picInfList", "shareInfo"}));
}

// ---- pictures ---------------------------------------------------------------

struct PictureCase {
  const char* label;
  NROptString own;
  // Tells a missing referenced record from one that has no picture address, since `ref` is absent
  // in both cases.
  bool hasRef;
  NROptString ref;
  // The first answer concerns the record's own picture, the second the referenced record's, and
  // the third is true when either of them is.
  bool hasPicture, hasRefPicture, isHaveImage;
  NROptString pictureURL;
};

TEST(NRDataMsgRecordTest, PictureQuestions) {
  // An address counts as a picture only if it is not empty, but pictureURL() takes the referenced
  // record's address as soon as it is present. With own "own" and ref "" the record therefore has
  // an image, yet its pictureURL is "". Only an absent ref address falls back to the own one.
  const PictureCase cases[] = {
      {"nothing", kNone, false, kNone, false, false, false, kNone},
      {"own only", "own", false, kNone, true, false, true, "own"},
      {"own empty", "", false, kNone, false, false, false, ""},
      {"ref only", kNone, true, "ref", false, true, true, "ref"},
      {"ref empty wins over own", "own", true, "", true, false, true, ""},
      {"ref absent falls back to own", "own", true, kNone, true, false, true, "own"},
      {"both", "own", true, "ref", true, true, true, "ref"},
  };
  for (const auto& c : cases) {
    auto r = record();
    r->setImageUrl(c.own);
    if (c.hasRef) {
      auto ref = record();
      ref->setImageUrl(c.ref);
      r->setRefMsgRecord(ref);
    }
    EXPECT_EQ(r->hasPicture(), c.hasPicture) << c.label;
    EXPECT_EQ(r->hasRefPicture(), c.hasRefPicture) << c.label;
    EXPECT_EQ(r->isHaveImage(), c.isHaveImage) << c.label;
    EXPECT_EQ(r->pictureURL(), c.pictureURL) << c.label;
  }
}

// ---- videos and audio -------------------------------------------------------

struct VideoCase {
  const char* label;
  // A null `ref` means that no referenced record is attached at all.
  std::shared_ptr<NRDataVideo> own, ref;
  bool hasVideo, hasRefVideo, isHaveVideo;
  NROptString videoImageURL;
};

TEST(NRDataMsgRecordTest, VideoQuestions) {
  // A video counts only with a non-empty realUrl. The referenced video supplies the preview image
  // only if it counts, otherwise the own video does, even when it does not count itself: own ("",
  // "vm") with ref ("", "rm") gives "vm". Pictures differ here, as an empty referenced address
  // wins there.
  const VideoCase cases[] = {
      {"none", nullptr, nullptr, false, false, false, kNone},
      {"own playable", video("v", "vm"), nullptr, true, false, true, "vm"},
      {"own without realUrl", video("", "vm"), nullptr, false, false, false, "vm"},
      {"own with absent realUrl", video(kNone, "vm"), nullptr, false, false, false, "vm"},
      {"ref playable", nullptr, video("r", "rm"), false, true, true, "rm"},
      {"ref playable beats own", video("v", "vm"), video("r", "rm"), true, true, true, "rm"},
      {"ref unplayable passed over", video("", "vm"), video("", "rm"), false, false, false, "vm"},
      {"ref unplayable, no own video", nullptr, video("", "rm"), false, false, false, kNone},
  };
  for (const auto& c : cases) {
    auto r = record();
    r->setVideo(c.own);
    if (c.ref) {
      auto ref = record();
      ref->setVideo(c.ref);
      r->setRefMsgRecord(ref);
    }
    EXPECT_EQ(r->hasVideo(), c.hasVideo) << c.label;
    EXPECT_EQ(r->hasRefVideo(), c.hasRefVideo) << c.label;
    EXPECT_EQ(r->isHaveVideo(), c.isHaveVideo) << c.label;
    EXPECT_EQ(r->videoImageURL(), c.videoImageURL) << c.label;
  }
}

TEST(NRDataMsgRecordTest, AudioQuestions) {
  struct Case {
    const char* label;
    std::shared_ptr<NRDataAudio> own, ref;
    bool hasAudio, hasRefAudio, isHaveAudio;
  };
  // Having an audio object is not enough, its url must be present and non-empty. isHaveAudio() is
  // true when the own or the referenced audio passes that check.
  const Case cases[] = {
      {"none", nullptr, nullptr, false, false, false},
      {"own", audio("a"), nullptr, true, false, true},
      {"own empty url", audio(""), nullptr, false, false, false},
      {"own absent url", audio(kNone), nullptr, false, false, false},
      {"ref", nullptr, audio("r"), false, true, true},
      {"ref empty url", audio(""), audio(""), false, false, false},
  };
  for (const auto& c : cases) {
    auto r = record();
    r->setAudio(c.own);
    if (c.ref) {
      auto ref = record();
      ref->setAudio(c.ref);
      r->setRefMsgRecord(ref);
    }
    EXPECT_EQ(r->hasAudio(), c.hasAudio) << c.label;
    EXPECT_EQ(r->hasRefAudio(), c.hasRefAudio) << c.label;
    EXPECT_EQ(r->isHaveAudio(), c.isHaveAudio) << c.label;
  }
}

// ---- share albums -----------------------------------------------------------

TEST(NRDataMsgRecordTest, ShareAlbumQuestions) {
  struct Case {
    const char* label;
    std::shared_ptr<NRDataShareInfo> own, ref;
    bool hasShareAlbum, hasRefShareAlbum;
    NROptString accountId;
  };
  // The own album comes first here, the reverse of pictures and videos. An own share of another
  // kind is passed over in favour of the referenced album. An own album without an owner id still
  // settles the answer, so the result is absent and not "refOwner".
  const Case cases[] = {
      {"none", nullptr, nullptr, false, false, kNone},
      {"own album", share(1, "owner"), nullptr, true, false, "owner"},
      {"own other kind falls through to ref", share(2, "owner"), share(1, "refOwner"), false, true, "refOwner"},
      {"own album wins", share(1, "owner"), share(1, "refOwner"), true, true, "owner"},
      {"ref other kind", nullptr, share(2, "refOwner"), false, false, kNone},
      {"own album without owner id", share(1, kNone), share(1, "refOwner"), true, true, kNone},
  };
  for (const auto& c : cases) {
    auto r = record();
    r->setShareInfo(c.own);
    if (c.ref) {
      auto ref = record();
      ref->setShareInfo(c.ref);
      r->setRefMsgRecord(ref);
    }
    EXPECT_EQ(r->hasShareAlbum(), c.hasShareAlbum) << c.label;
    EXPECT_EQ(r->hasRefShareAlbum(), c.hasRefShareAlbum) << c.label;
    EXPECT_EQ(r->shareAlbumAccountId(), c.accountId) << c.label;
  }
}

// ---- positions --------------------------------------------------------------

TEST(NRDataMsgRecordTest, PositionQuestions) {
  struct Case {
    const char* label;
    std::shared_ptr<NRDataGpsInfo> own;
    // Needed to attach a referenced record that has no position, which a null `ref` alone could
    // not express.
    bool hasRef;
    std::shared_ptr<NRDataGpsInfo> ref;
    // isHaveGps takes in the referenced record, selfHaveGps looks at the record's own position
    // alone.
    bool isHaveGps, selfHaveGps;
  };
  // A position of (0, 0) counts as none, while (1, 0) is accepted. The bounds are inclusive:
  // latitude 90000000 and longitude -180000000 pass, but -90000001 and 180000001 do not. An own
  // position that does not count leaves room for the referenced one.
  const Case cases[] = {
      {"none", nullptr, false, nullptr, false, false},
      {"own valid", gps(39900000, 116400000), false, nullptr, true, true},
      {"own zero", gps(0, 0), false, nullptr, false, false},
      {"own zero, ref valid", gps(0, 0), true, gps(31200000, 121500000), true, false},
      {"own none, ref valid", nullptr, true, gps(31200000, 121500000), true, false},
      {"own zero, ref zero", gps(0, 0), true, gps(0, 0), false, false},
      {"own none, ref without position", nullptr, true, nullptr, false, false},
      {"latitude only", gps(1, 0), false, nullptr, true, true},
      {"latitude at the pole", gps(90000000, 0), false, nullptr, true, true},
      {"latitude beyond the pole", gps(91000000, 0), false, nullptr, false, false},
      {"latitude just beyond the pole", gps(-90000001, 5), false, nullptr, false, false},
      {"longitude at the date line", gps(1, -180000000), false, nullptr, true, true},
      {"longitude beyond the date line", gps(1, 180000001), false, nullptr, false, false},
  };
  for (const auto& c : cases) {
    auto r = record();
    r->setGpsInfo(c.own);
    if (c.hasRef) {
      auto ref = record();
      ref->setGpsInfo(c.ref);
      r->setRefMsgRecord(ref);
    }
    EXPECT_EQ(r->isHaveGps(), c.isHaveGps) << c.label;
    EXPECT_EQ(r->getisSelfHaveGps(), c.selfHaveGps) << c.label;
  }
}

TEST(NRDataMsgRecordTest, MicroGroupMessageByItsId) {
  auto r = record();
  EXPECT_FALSE(r->isWQMessage());
  // A negative id counts as well, so the question is not whether the id is greater than zero.
  r->setWqId(-7);
  EXPECT_TRUE(r->isWQMessage());
}

// The referenced record is changed after it was attached, and the answer changes with it. Storing
// the answer when setRefMsgRecord() is called would break this.
TEST(NRDataMsgRecordTest, DerivedAnswersFollowLaterChanges) {
  auto r = record();
  auto ref = record();
  r->setRefMsgRecord(ref);
  EXPECT_FALSE(r->isHaveImage());
  ref->setImageUrl("later");
  EXPECT_TRUE(r->isHaveImage());
}

// ---- order ------------------------------------------------------------------

TEST(NRDataMsgRecordTest, CompareOrdersNewestFirst) {
  // The result is -1 when the record asked is the newer one. The pair INT32_MAX and INT32_MIN
  // rules out comparing by a 32-bit subtraction, since their difference of 4294967295 does not
  // fit.
  struct Case {
    std::int32_t mine, theirs;
    int expected;
  } const cases[] = {
      {200, 100, -1}, {100, 200, 1}, {150, 150, 0}, {-5, 0, 1}, {INT32_MAX, INT32_MIN, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(record(c.mine)->compare(*record(c.theirs)), c.expected) << c.mine << " vs " << c.theirs;
  }
}

TEST(NRDataMsgRecordTest, SortKeepsEqualTimesInTheirOrder) {
  std::vector<Rec> list;
  const std::int32_t times[] = {10, 30, 20, 30, 10};
  for (std::size_t i = 0; i < 5; ++i) {
    auto r = record(times[i]);
    // The id records the position in the input, so the sorted ids show where each record came
    // from.
    r->setMsgId(static_cast<std::int64_t>(i));
    list.push_back(r);
  }
  // Times 10, 30, 20, 30, 10 belong to ids 0 to 4. Newest first gives 1 and 3, then 2, then 0 and
  // 4; the pairs with equal times keep their order because the sort is stable.
  std::stable_sort(list.begin(), list.end(), [](const Rec& a, const Rec& b) { return a->compare(*b) < 0; });
  std::vector<std::int64_t> ids;
  for (const auto& r : list) ids.push_back(r->msgId());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 3, 2, 0, 4}));
}

// ---- copy -------------------------------------------------------------------

TEST(NRDataMsgRecordTest, CopySharesNestedRecordsAndDropsPageValues) {
  auto r = record(1234);
  r->setMsgId(42);
  r->setWqId(7);
  r->setWqType(3);
  // The neighbouring kind and source fields get different numbers, so that a copy mixing two of
  // them up would be noticed.
  r->setStatus(2);
  r->setType(4);
  r->setMsgType(5);
  r->setContentType(6);
  r->setSource(8);
  r->setAccessLevel(9);
  r->setExtSource(10);
  r->setForwardTimes(11);
  r->setSubCntType(1);
  r->setIsForged(1);
  r->setContent("text");
  r->setImageUrl("img");
  r->setVideoUrl("vid");
  r->setShowTime("now");
  r->setShowTimeforDetailContent("detail");
  r->setShowSource("src");
  r->setAccount(std::make_shared<NRDataSimpleAccount>());
  r->setParentAccount(std::make_shared<NRDataSimpleAccount>());
  r->setRootAccount(std::make_shared<NRDataSimpleAccount>());
  r->setVideo(video("v", "m"));
  r->setAudio(audio("a"));
  r->setGpsInfo(gps(1, 1));
  r->setPicInf(std::make_shared<NRDataPicInf>());
  r->setShareInfo(share(1, "o"));
  // An empty list is still an object of its own, so the comparison after copying can tell sharing
  // from both sides being null.
  r->setElementArray(NRMakeList<std::shared_ptr<NRElement>>());
  r->setRefMsgRecord(record(1));
  // Not carried over:
  r->setWall(std::make_shared<NRDataWall>());
  r->setWqName("group");
  r->setLocalImageUrl("/tmp/a.png");
  r->setLocalVideo(video("lv", "lm"));
  r->setLocalAudio(audio("la"));

  auto c = r->copy();
  ASSERT_TRUE(c);
  EXPECT_NE(c.get(), r.get());
  EXPECT_EQ(c->msgId(), 42);
  EXPECT_EQ(c->wqId(), 7);
  EXPECT_EQ(c->time(), 1234);
  EXPECT_EQ(c->wqType(), 3);
  EXPECT_EQ(c->status(), 2);
  EXPECT_EQ(c->type(), 4);
  EXPECT_EQ(c->msgType(), 5);
  EXPECT_EQ(c->contentType(), 6);
  EXPECT_EQ(c->source(), 8);
  EXPECT_EQ(c->accessLevel(), 9);
  EXPECT_EQ(c->extSource(), 10);
  EXPECT_EQ(c->forwardTimes(), 11);
  EXPECT_EQ(c->subCntType(), 1);
  EXPECT_EQ(c->isForged(), 1);
  EXPECT_EQ(c->content(), "text");
  EXPECT_EQ(c->imageUrl(), "img");
  EXPECT_EQ(c->videoUrl(), "vid");
  EXPECT_EQ(c->showTime(), "now");
  EXPECT_EQ(c->showTimeforDetailContent(), "detail");
  EXPECT_EQ(c->showSource(), "src");
  // Shared, not duplicated.
  EXPECT_EQ(c->account(), r->account());
  // Comparing shared pointers compares addresses, so a duplicate with equal content would fail
  // here. A change made through a shared attachment is thus visible from both records.
  EXPECT_EQ(c->parentAccount(), r->parentAccount());
  EXPECT_EQ(c->rootAccount(), r->rootAccount());
  EXPECT_EQ(c->video(), r->video());
  EXPECT_EQ(c->audio(), r->audio());
  EXPECT_EQ(c->gpsInfo(), r->gpsInfo());
  EXPECT_EQ(c->picInf(), r->picInf());
  EXPECT_EQ(c->shareInfo(), r->shareInfo());
  EXPECT_EQ(c->elementArray(), r->elementArray());
  EXPECT_EQ(c->refMsgRecord(), r->refMsgRecord());
  // Dropped.
  EXPECT_FALSE(c->wall());
  EXPECT_FALSE(c->wqName());
  EXPECT_FALSE(c->localImageUrl());
  EXPECT_FALSE(c->localVideo());
  EXPECT_FALSE(c->localAudio());
}

// The copy must keep what it shares alive by itself. The weak pointer watches the referenced
// record without owning it.
TEST(NRDataMsgRecordTest, CopyOutlivesItsSourceAndChangesIndependently) {
  std::shared_ptr<NRDataMsgRecord> c;
  std::weak_ptr<NRDataMsgRecord> ref;
  {
    auto r = record(5);
    auto refRecord = record(1);
    ref = refRecord;
    r->setRefMsgRecord(refRecord);
    r->setElementArray(NRMakeList<std::shared_ptr<NRElement>>());
    c = r->copy();
    c->setTime(6);
    EXPECT_EQ(r->time(), 5);
  }
  // The source and the local pointers are gone, so only the copy still holds the referenced
  // record.
  EXPECT_FALSE(ref.expired());
  EXPECT_TRUE(c->elementArray());
  c.reset();
  // Dropping the copy releases the last owner; if the record were still alive, something else
  // would be holding on to it.
  EXPECT_TRUE(ref.expired());
}

TEST(NRDataMsgRecordTest, SeldomSetPropertiesReadEmptyUntilSetAndCopyByValue) {
  NRDataMsgRecord r;
  EXPECT_FALSE(r.videoUrl());
  EXPECT_FALSE(r.gpsInfo());
  EXPECT_FALSE(r.wqName());
  r.setWqName(std::nullopt);  // an empty value on an empty record
  EXPECT_FALSE(r.wqName());

  auto gps = std::make_shared<NRDataGpsInfo>();
  r.setGpsInfo(gps);
  r.setWqName("圈子");
  r.setLocalImageUrl(std::string());  // present, even though empty
  // The copy constructor carries over everything set here, including wqName and localImageUrl,
  // which copy() drops. The two ways of copying are not interchangeable.
  NRDataMsgRecord copy(r);
  EXPECT_EQ(copy.gpsInfo(), gps);
  EXPECT_EQ(copy.wqName(), "圈子");
  EXPECT_EQ(copy.localImageUrl(), "");

  // Writing to the copy replaces its own text and pointer only, so the source keeps both of its
  // values.
  copy.setWqName("别的");
  copy.setGpsInfo(nullptr);
  EXPECT_EQ(r.wqName(), "圈子");
  EXPECT_EQ(r.gpsInfo(), gps);
  EXPECT_FALSE(copy.gpsInfo());

  NRDataMsgRecord assigned;
  assigned.setVideoUrl("v");
  // Assigning an empty record must clear what was set before, not just skip the values that the
  // source lacks. The next assignment then fills the emptied record again.
  assigned = NRDataMsgRecord();
  EXPECT_FALSE(assigned.videoUrl());
  assigned = r;
  EXPECT_EQ(assigned.wqName(), "圈子");
}

TEST(NRDataMsgRecordTest, DescriptionTellsReferencedRecordApart) {
  auto r = record();
  r->setMsgId(11);
  r->setForwardTimes(3);
  const std::string plain = r->description();
  EXPECT_NE(plain.find("msgId:11"), std::string::npos);
  EXPECT_NE(plain.find("forwardTimes:3"), std::string::npos);
  // Without a referenced record the word must not appear, which makes its presence below
  // meaningful.
  EXPECT_EQ(plain.find("referenced"), std::string::npos);

  auto ref = record();
  ref->setMsgId(22);
  auto pic = std::make_shared<NRDataPicInf>();
  // The picture belongs to the referenced record, so finding its width in the outer text shows
  // that the description includes that record's attachments.
  pic->setPicWidth(640);
  ref->setPicInf(pic);
  r->setRefMsgRecord(ref);
  const std::string withRef = r->description();
  EXPECT_NE(withRef.find("referenced"), std::string::npos);
  EXPECT_NE(withRef.find("msgId:22"), std::string::npos);
  EXPECT_NE(withRef.find("picWidth:640"), std::string::npos);
}

// ---- attachments ------------------------------------------------------------

TEST(MessageAttachmentsTest, DescriptionsPrintEachNumberInItsWidth) {
  NRDataGpsInfo g;
  // Gives -122419416000, which would be cut short if the number were printed as 32 bits wide. The
  // poiId of 5000000000 serves the same purpose.
  g.setLongitude(-122419416LL * 1000);  // beyond 32 bits
  g.setLatitude(37774929);
  g.setAltitude(-12);
  g.setPoiId(5000000000LL);
  g.setMchtName("Café");
  EXPECT_EQ(g.description(),
            "longitude:-122419416000, latitude:37774929, altitude:-12, poiId:5000000000, "
            "mchtName:Café, address:(null)");

  NRDataShareInfo s;
  s.setTagNo(1);
  s.setShareAccId("owner");
  // 1 shifted by 40 is 1099511627776, again too large for 32 bits.
  s.setShareWallId(1LL << 40);
  s.setShareMsgId(-1);
  s.setShareTime(99);
  EXPECT_EQ(s.description(), "tagNo:1, shareAccId:owner, shareWallId:1099511627776, shareMsgId:-1, shareTime:99");

  NRDataPicInf p;
  p.setPicUrl("u");
  // Five different numbers, so that two swapped fields would show in the text. Unlike the position
  // and the share, a picture prints one field per line, with no newline after the last.
  p.setPicSize(1);
  p.setPicHeight(2);
  p.setPicWidth(3);
  p.setPicXDPI(4);
  p.setPicYDPI(5);
  EXPECT_EQ(p.description(), "picUrl:u\npicSize:1\npicHeight:2\npicWidth:3\npicXDPI:4\npicYDPI:5");
}

}  // namespace
