// Every record property exists with a getter of the exact stored type and a
// setter taking that type. Widths and signedness are checked at compile time,
// so a narrowed or sign-flipped field fails the build of this test.

#include <gtest/gtest.h>

#include <type_traits>

#include "foundation/AccountRecords.h"
#include "foundation/AppRecords.h"
#include "foundation/DraftRecord.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/PrivateMessageRecords.h"

namespace {

// Both checks run on unevaluated expressions, so no record is ever built. The getter is called on
// a const reference and may return by value or by const reference, because cv and reference
// qualifiers are stripped. The setter is matched as a whole member pointer type: it must return
// void, take its parameter by value, be neither overloaded nor noexcept, and be declared in the
// class itself, since an inherited one would have the base's pointer type. The name is passed in
// two spellings because the preprocessor cannot change case. A type with a comma outside
// parentheses would split into two macro arguments.
#define NR_EXPECT_PROPERTY(Class, name, Name, Type)                                                   \
  static_assert(std::is_same_v<std::remove_cvref_t<decltype(std::declval<const Class&>().name())>, \
                               Type>,                                                              \
                #Class "." #name " has the wrong type");                                          \
  static_assert(std::is_same_v<decltype(&Class::set##Name), void (Class::*)(Type)>,               \
                #Class ".set" #Name " takes the wrong type")

// NRDataMessage
  NR_EXPECT_PROPERTY(NRDataMessage, messageId, MessageId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataMessage, time, Time, std::int32_t);
  // NROptString is compared as an alias. If the alias itself were redefined, the records and this
  // list would change together and still agree, so only a field that departs from the alias is
  // caught. The same holds for NRStringList, NROptBytes and NRFlag.
  NR_EXPECT_PROPERTY(NRDataMessage, author, Author, NROptString);
  // The one-byte codes of this record are signed, while the fields of the same names in
  // NRDataMsgRecord are unsigned. The byte 0xFF reads as -1 here and as 255 there, so code that
  // carries values between the two must mind the conversion.
  NR_EXPECT_PROPERTY(NRDataMessage, status, Status, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataMessage, type, Type, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataMessage, msgType, MsgType, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataMessage, contentType, ContentType, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataMessage, source, Source, std::int8_t);
  // Four bytes wide between one-byte neighbours: a value such as 1000 fits here but not in source.
  NR_EXPECT_PROPERTY(NRDataMessage, extSource, ExtSource, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataMessage, accessLevel, AccessLevel, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataMessage, content, Content, NROptString);
  NR_EXPECT_PROPERTY(NRDataMessage, rootId, RootId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataMessage, rootAuthor, RootAuthor, NROptString);
  NR_EXPECT_PROPERTY(NRDataMessage, parentId, ParentId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataMessage, parentAuthor, ParentAuthor, NROptString);
  // A list despite the singular name, unlike author, rootAuthor and parentAuthor, which hold one
  // optional string each.
  NR_EXPECT_PROPERTY(NRDataMessage, forwardAuthor, ForwardAuthor, NRStringList);
  NR_EXPECT_PROPERTY(NRDataMessage, forwardTimes, ForwardTimes, std::int32_t);
  // The one 16-bit field of this record, with a largest value of 32767.
  NR_EXPECT_PROPERTY(NRDataMessage, replyDepth, ReplyDepth, std::int16_t);
  NR_EXPECT_PROPERTY(NRDataMessage, imageUrls, ImageUrls, NRStringList);
  NR_EXPECT_PROPERTY(NRDataMessage, videoUrls, VideoUrls, NRStringList);
  // The element type is part of the check, so a list holding NRDataVideo by value would fail. With
  // shared pointers, copying the list copies the pointers and both lists refer to the same videos.
  NR_EXPECT_PROPERTY(NRDataMessage, videoArray, VideoArray, NRList<std::shared_ptr<NRDataVideo>>);
  NR_EXPECT_PROPERTY(NRDataMessage, audioArray, AudioArray, NRList<std::shared_ptr<NRDataAudio>>);
  NR_EXPECT_PROPERTY(NRDataMessage, gpsInfo, GpsInfo, std::shared_ptr<NRDataGpsInfo>);
  NR_EXPECT_PROPERTY(NRDataMessage, wallId, WallId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataMessage, wqId, WqId, std::int64_t);
  // The type of groupId depends on the record: signed 32 bits here and in NRDataSimpleAccount,
  // unsigned 32 bits in NRDataPrivateMessage, and signed 64 bits in NRDataGroupInfo. The value
  // 0xFFFFFFF0 kept by a private message would become -16 in this field.
  NR_EXPECT_PROPERTY(NRDataMessage, groupId, GroupId, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataMessage, localImageUrls, LocalImageUrls, NRStringList);
  NR_EXPECT_PROPERTY(NRDataMessage, localVideoArray, LocalVideoArray, NRList<std::shared_ptr<NRDataVideo>>);
  NR_EXPECT_PROPERTY(NRDataMessage, localAudioArray, LocalAudioArray, NRList<std::shared_ptr<NRDataAudio>>);
  NR_EXPECT_PROPERTY(NRDataMessage, subCntType, SubCntType, std::int32_t);
  // Pictures appear in this record both as plain strings in imageUrls and as NRDataPicInf objects
  // here. The types do not tie the two lists together, so nothing at this level keeps their
  // lengths equal.
  NR_EXPECT_PROPERTY(NRDataMessage, picInfList, PicInfList, NRList<std::shared_ptr<NRDataPicInf>>);
  NR_EXPECT_PROPERTY(NRDataMessage, shareInfo, ShareInfo, std::shared_ptr<NRDataShareInfo>);
// NRDataMsgRecord
  NR_EXPECT_PROPERTY(NRDataMsgRecord, msgId, MsgId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, wqId, WqId, std::int64_t);
  // This is the value that the two comparisons of NRDataPrivateMsgRecord work on. It is signed, so
  // negative times are possible and sort before zero.
  NR_EXPECT_PROPERTY(NRDataMsgRecord, time, Time, std::int32_t);
  // The three people of a message are whole account objects here, where NRDataMessage stores only
  // strings for author, rootAuthor and parentAuthor. Being shared pointers, they may be null, and
  // several records can refer to one account object.
  NR_EXPECT_PROPERTY(NRDataMsgRecord, account, Account, std::shared_ptr<NRDataSimpleAccount>);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, parentAccount, ParentAccount, std::shared_ptr<NRDataSimpleAccount>);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, rootAccount, RootAccount, std::shared_ptr<NRDataSimpleAccount>);
  // From here to accessLevel the codes are unsigned bytes with a range of 0 to 255. A test for a
  // negative value, which can succeed on the NRDataMessage fields, can never succeed on these.
  NR_EXPECT_PROPERTY(NRDataMsgRecord, status, Status, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, type, Type, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, msgType, MsgType, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, contentType, ContentType, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, source, Source, std::uint8_t);
  // The same unsigned byte is used for wqType in NRDraftType, NRDataWQSmpInf and NRDataWQDtl, so
  // the value passes between them without loss.
  NR_EXPECT_PROPERTY(NRDataMsgRecord, wqType, WqType, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, accessLevel, AccessLevel, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, extSource, ExtSource, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, forwardTimes, ForwardTimes, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, content, Content, NROptString);
  // One optional string, where NRDataMessage has the list imageUrls. Going from that record to
  // this one therefore means choosing an entry and handling an empty list. The same difference
  // applies to the local image and to the video and audio fields.
  NR_EXPECT_PROPERTY(NRDataMsgRecord, imageUrl, ImageUrl, NROptString);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, localImageUrl, LocalImageUrl, NROptString);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, videoUrl, VideoUrl, NROptString);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, video, Video, std::shared_ptr<NRDataVideo>);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, audio, Audio, std::shared_ptr<NRDataAudio>);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, localVideo, LocalVideo, std::shared_ptr<NRDataVideo>);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, localAudio, LocalAudio, std::shared_ptr<NRDataAudio>);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, gpsInfo, GpsInfo, std::shared_ptr<NRDataGpsInfo>);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, wall, Wall, std::shared_ptr<NRDataWall>);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, picInf, PicInf, std::shared_ptr<NRDataPicInf>);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, shareInfo, ShareInfo, std::shared_ptr<NRDataShareInfo>);
  // Text kept beside the numeric time. The comparisons of private records use the number, so
  // changing this string does not move a record in a sorted list.
  NR_EXPECT_PROPERTY(NRDataMsgRecord, showTime, ShowTime, NROptString);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, showTimeforDetailContent, ShowTimeforDetailContent, NROptString);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, showSource, ShowSource, NROptString);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, wqName, WqName, NROptString);
  // NRElement occurs here only as the element type; its own properties are not covered by these
  // lists. A shared pointer can be named even where the class is merely declared.
  NR_EXPECT_PROPERTY(NRDataMsgRecord, elementArray, ElementArray, NRList<std::shared_ptr<NRElement>>);
  // A record can refer to another of its own class, which works only through a pointer, since a
  // class cannot contain itself by value. The reference owns its target, so two records that
  // pointed at each other would never be freed.
  NR_EXPECT_PROPERTY(NRDataMsgRecord, refMsgRecord, RefMsgRecord, std::shared_ptr<NRDataMsgRecord>);
  // A flag alias rather than the one-byte integers that the account records use for their
  // yes-or-no fields. The exact match keeps the two conventions from being swapped unnoticed.
  NR_EXPECT_PROPERTY(NRDataMsgRecord, isForged, IsForged, NRFlag);
  NR_EXPECT_PROPERTY(NRDataMsgRecord, subCntType, SubCntType, std::int32_t);
// NRDataGpsInfo
  NR_EXPECT_PROPERTY(NRDataGpsInfo, longitude, Longitude, std::int64_t);
  // Coordinates are 64-bit integers here, 32-bit integers in NRDataPoiInfo and doubles in
  // NRDraftType. A plain assignment from the double drops the fraction, so 39.9 would arrive as
  // 39. Code that moves a position between these records has to convert the value deliberately.
  NR_EXPECT_PROPERTY(NRDataGpsInfo, latitude, Latitude, std::int64_t);
  // Half the width of the altitude in NRDataWall, so copying from a wall to this record can lose
  // high bits, while the other direction cannot.
  NR_EXPECT_PROPERTY(NRDataGpsInfo, altitude, Altitude, std::int32_t);
  // The same width as poiId in NRDataPoiInfo, so an id from there fits here unchanged.
  NR_EXPECT_PROPERTY(NRDataGpsInfo, poiId, PoiId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataGpsInfo, mchtName, MchtName, NROptString);
  NR_EXPECT_PROPERTY(NRDataGpsInfo, address, Address, NROptString);
// NRDataSimpleAccount
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, accountId, AccountId, NROptString);
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, nickName, NickName, NROptString);
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, isVIP, IsVIP, std::int8_t);
  // The macro pastes the name as written into both the getter and the setter, so this spelling is
  // part of the checked interface and a rename has to be made here too.
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, isForbbiden, IsForbbiden, std::int8_t);
  // One byte here but 32 bits in NRDataAccount; among the properties these two account records
  // have in common, it is the only one whose type differs.
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, gender, Gender, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, faceUrl, FaceUrl, NROptString);
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, isFollower, IsFollower, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, isFollowing, IsFollowing, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, followerAmount, FollowerAmount, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, followingAmount, FollowingAmount, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, groupId, GroupId, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, uin, Uin, NROptString);
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, md5Password, Md5Password, NROptString);
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, isFromOldVer, IsFromOldVer, std::int8_t);
  // The located position has the same integer type as the coordinates in NRDataGpsInfo, so it can
  // be copied there directly.
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, lastLocatedLatitude, LastLocatedLatitude, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, lastLocatedLongitude, LastLocatedLongitude, std::int64_t);
  // Wider than the 32-bit time of the message records. Narrowing it to one of those fields would
  // corrupt values above 2147483647.
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, lastLocatedTime, LastLocatedTime, std::int64_t);
  // Unsigned, although the other one-byte flags of this record are signed. NRDataAccount makes the
  // same exception for isShield.
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, isShield, IsShield, std::uint8_t);
  // Counted in 64 bits, while the follower and following amounts next to it have 32. A sum or
  // comparison that mixes them should be done in the wider type.
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, praiseNum, PraiseNum, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataSimpleAccount, headPicNum, HeadPicNum, std::int32_t);
// NRDataAccount
  NR_EXPECT_PROPERTY(NRDataAccount, accountId, AccountId, NROptString);
  // Many properties repeat those of NRDataSimpleAccount, but the checks at the end state only a
  // common base, NRDataModel. Nothing here lets one account record stand in for the other, so a
  // property added to both needs a line in both lists.
  NR_EXPECT_PROPERTY(NRDataAccount, nickName, NickName, NROptString);
  NR_EXPECT_PROPERTY(NRDataAccount, isVIP, IsVIP, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataAccount, isVerifyCharName, IsVerifyCharName, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataAccount, isForbbiden, IsForbbiden, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataAccount, isBindMobile, IsBindMobile, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataAccount, isAssistant, IsAssistant, std::int8_t);
  // A value read from here must fit in a signed byte, -128 to 127, before it can go into the
  // gender of an NRDataSimpleAccount.
  NR_EXPECT_PROPERTY(NRDataAccount, gender, Gender, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataAccount, country, Country, NROptString);
  NR_EXPECT_PROPERTY(NRDataAccount, province, Province, NROptString);
  NR_EXPECT_PROPERTY(NRDataAccount, city, City, NROptString);
  NR_EXPECT_PROPERTY(NRDataAccount, district, District, NROptString);
  // A year does not fit in one byte: 1990 is 0x7C6, and its low byte 0xC6 would read as -58 from a
  // signed 8-bit field. Month, day and age use the same 16 bits.
  NR_EXPECT_PROPERTY(NRDataAccount, birthYear, BirthYear, std::int16_t);
  NR_EXPECT_PROPERTY(NRDataAccount, birthMonth, BirthMonth, std::int16_t);
  NR_EXPECT_PROPERTY(NRDataAccount, birthDay, BirthDay, std::int16_t);
  NR_EXPECT_PROPERTY(NRDataAccount, age, Age, std::int16_t);
  NR_EXPECT_PROPERTY(NRDataAccount, summary, Summary, NROptString);
  NR_EXPECT_PROPERTY(NRDataAccount, faceUrl, FaceUrl, NROptString);
  NR_EXPECT_PROPERTY(NRDataAccount, isFollower, IsFollower, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataAccount, isFollowing, IsFollowing, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataAccount, followerAmount, FollowerAmount, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataAccount, followingAmount, FollowingAmount, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataAccount, postAmount, PostAmount, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataAccount, vipSummary, VipSummary, NROptString);
  NR_EXPECT_PROPERTY(NRDataAccount, isShield, IsShield, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataAccount, isBlack, IsBlack, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataAccount, praiseNum, PraiseNum, std::int64_t);
  // A list of strings, separate from faceUrl, which holds one optional string.
  NR_EXPECT_PROPERTY(NRDataAccount, historyHeadUrlList, HistoryHeadUrlList, NRStringList);
  NR_EXPECT_PROPERTY(NRDataAccount, clientType, ClientType, std::int32_t);
  // The setter capitalises the prefix letter as well, giving setBChatable. As an unsigned byte,
  // this field differs from the signed flags at the top of the record.
  NR_EXPECT_PROPERTY(NRDataAccount, bChatable, BChatable, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataAccount, photoSharedNum, PhotoSharedNum, std::int32_t);
// NRDataPrivateMessage
  NR_EXPECT_PROPERTY(NRDataPrivateMessage, msgBox, MsgBox, std::int8_t);
  // One signed byte here, 32 bits in NRDataPrivateMsgRecord; msgBox differs in the same way.
  // Filling the record from a message only widens the value, while going back may cut it.
  NR_EXPECT_PROPERTY(NRDataPrivateMessage, readFlag, ReadFlag, std::int8_t);
  // The content is an NRDataMessage here, whereas NRDataPrivateMsgRecord holds an NRDataMsgRecord.
  // Neither type is checked as a base of the other, so moving between the two forms takes a
  // field-by-field conversion.
  NR_EXPECT_PROPERTY(NRDataPrivateMessage, message, Message, std::shared_ptr<NRDataMessage>);
  // Unsigned, unlike msgBox and readFlag beside it. Widened to the 32-bit msgState of the record,
  // the byte 0xFF becomes 255 and not -1.
  NR_EXPECT_PROPERTY(NRDataPrivateMessage, msgState, MsgState, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataPrivateMessage, groupId, GroupId, std::uint32_t);
  NR_EXPECT_PROPERTY(NRDataPrivateMessage, title, Title, NROptString);
  NR_EXPECT_PROPERTY(NRDataPrivateMessage, type, Type, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataPrivateMessage, subType, SubType, std::int8_t);
  // A 32-bit number here and in NRDataPrivateMsgRecord, but an optional string in
  // NRDataVylStatInfo; the shared name does not make the values interchangeable.
  NR_EXPECT_PROPERTY(NRDataPrivateMessage, uuid, Uuid, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataPrivateMessage, action, Action, NROptString);
// NRDataPrivateMsgRecord
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, msgBox, MsgBox, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, readFlag, ReadFlag, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, title, Title, NROptString);
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, type, Type, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, subType, SubType, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, uuid, Uuid, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, action, Action, NROptString);
  // May be null, as it is in a fresh record. The time comparisons then take the time as 0, but
  // other code that follows this pointer has to check it first.
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, messageRecord, MessageRecord, std::shared_ptr<NRDataMsgRecord>);
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, privateUser, PrivateUser, std::shared_ptr<NRDataPrivateUser>);
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, msgState, MsgState, std::int32_t);
  // Must stay signed, because a fresh record starts at -1. In an unsigned field that start value
  // would turn into the largest number and a test for a negative id would never succeed.
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, serialId, SerialId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, isChecked, IsChecked, NRFlag);
  // Received and total length have the same signed 64-bit type, so they can be compared or
  // subtracted without conversion. A ratio of the two needs a check for a total of zero.
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, recvDataLen, RecvDataLen, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, totalDataLen, TotalDataLen, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, mediaType, MediaType, std::int32_t);
  // A second field about reading, with the flag type, next to the 32-bit readFlag. The types do
  // not connect them, so setting one leaves the other to its own setter unless that setter says
  // otherwise.
  NR_EXPECT_PROPERTY(NRDataPrivateMsgRecord, msgIsReaded, MsgIsReaded, NRFlag);
// NRDraftType
  NR_EXPECT_PROPERTY(NRDraftType, isTriggerSend, IsTriggerSend, NRFlag);
  NR_EXPECT_PROPERTY(NRDraftType, imageUrl, ImageUrl, NROptString);
  NR_EXPECT_PROPERTY(NRDraftType, isImageSending, IsImageSending, NRFlag);
  // Unsigned, so subtracting 1 from an index of 0 gives 4294967295 and not -1; a loop that counts
  // down has to stop before that.
  NR_EXPECT_PROPERTY(NRDraftType, idx, Idx, std::uint32_t);
  NR_EXPECT_PROPERTY(NRDraftType, postType, PostType, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDraftType, content, Content, NROptString);
  // Picture data as optional bytes inside the draft, as opposed to imageUrl, which is a string.
  // Because the getter's reference is stripped by the check, it does not tell whether reading the
  // property copies the bytes.
  NR_EXPECT_PROPERTY(NRDraftType, image, Image, NROptBytes);
  // The optional lets a draft have no save date without reserving a special date for it. The
  // alias-free spelling fixes the stored class as pf::core::Date.
  NR_EXPECT_PROPERTY(NRDraftType, saveDate, SaveDate, std::optional<pf::core::Date>);
  // The draft keeps its position as doubles and can also hold an NRDataGpsInfo, whose coordinates
  // are integers. The two forms are separate properties with separate setters.
  NR_EXPECT_PROPERTY(NRDraftType, latitude, Latitude, double);
  NR_EXPECT_PROPERTY(NRDraftType, longitude, Longitude, double);
  NR_EXPECT_PROPERTY(NRDraftType, title, Title, NROptString);
  NR_EXPECT_PROPERTY(NRDraftType, gpsInfo, GpsInfo, std::shared_ptr<NRDataGpsInfo>);
  NR_EXPECT_PROPERTY(NRDraftType, regionId, RegionId, NROptString);
  NR_EXPECT_PROPERTY(NRDraftType, wallId, WallId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDraftType, wallTopic, WallTopic, NROptString);
  NR_EXPECT_PROPERTY(NRDraftType, isMediaAttachmentUpdated, IsMediaAttachmentUpdated, NRFlag);
  NR_EXPECT_PROPERTY(NRDraftType, videoPath, VideoPath, NROptString);
  NR_EXPECT_PROPERTY(NRDraftType, videoThumbnail, VideoThumbnail, NROptBytes);
  // The setter name keeps both capitals of ID, unlike the Id ending used by the other properties
  // of this record.
  NR_EXPECT_PROPERTY(NRDraftType, videoID, VideoID, NROptString);
  // A stored flag in its own right, with a setter, beside videoPath and videoThumbnail. These
  // checks say nothing about the three agreeing.
  NR_EXPECT_PROPERTY(NRDraftType, hasVideo, HasVideo, NRFlag);
  // Accounts are identified by text throughout these records, as with accountId, accId and
  // shareAccId, while message and wall ids are 64-bit numbers.
  NR_EXPECT_PROPERTY(NRDraftType, relAccountId, RelAccountId, NROptString);
  NR_EXPECT_PROPERTY(NRDraftType, relAccountNickName, RelAccountNickName, NROptString);
  NR_EXPECT_PROPERTY(NRDraftType, relMessageId, RelMessageId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDraftType, relContent, RelContent, NROptString);
  // A 32-bit number, although saveDate in the same draft is an optional date object. A number has
  // no unset state of its own, so absence cannot be told from the value's type.
  NR_EXPECT_PROPERTY(NRDraftType, relMessageDate, RelMessageDate, std::int32_t);
  NR_EXPECT_PROPERTY(NRDraftType, relMsgHasImage, RelMsgHasImage, NRFlag);
  NR_EXPECT_PROPERTY(NRDraftType, relMsgHasLocation, RelMsgHasLocation, NRFlag);
  NR_EXPECT_PROPERTY(NRDraftType, realType, RealType, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDraftType, hasChecked, HasChecked, NRFlag);
  NR_EXPECT_PROPERTY(NRDraftType, relFaceUrl, RelFaceUrl, NROptString);
  NR_EXPECT_PROPERTY(NRDraftType, wqId, WqId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDraftType, wqName, WqName, NROptString);
  NR_EXPECT_PROPERTY(NRDraftType, wqType, WqType, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDraftType, isSyncToPelTo, IsSyncToPelTo, NRFlag);
  NR_EXPECT_PROPERTY(NRDraftType, shareInfo, ShareInfo, std::shared_ptr<NRDataShareInfo>);
  NR_EXPECT_PROPERTY(NRDraftType, isSaveDraft, IsSaveDraft, NRFlag);
// NRDataPoiInfo
  NR_EXPECT_PROPERTY(NRDataPoiInfo, poiId, PoiId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataPoiInfo, name, Name, NROptString);
  // The widest type property in these lists: 64 bits, where the other records use one byte.
  // Passing it to one of those keeps just the low eight bits, so 257 would become 1.
  NR_EXPECT_PROPERTY(NRDataPoiInfo, type, Type, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataPoiInfo, typeName, TypeName, NROptString);
  NR_EXPECT_PROPERTY(NRDataPoiInfo, address, Address, NROptString);
  NR_EXPECT_PROPERTY(NRDataPoiInfo, districtCode, DistrictCode, std::int32_t);
  // Narrower than the 64-bit coordinates of NRDataGpsInfo and NRDataWall. Copying into those is
  // lossless, but copying back needs a range check.
  NR_EXPECT_PROPERTY(NRDataPoiInfo, lat, Lat, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataPoiInfo, lon, Lon, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataPoiInfo, distance, Distance, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataPoiInfo, hotValue, HotValue, std::int32_t);
// NRDataWall
  NR_EXPECT_PROPERTY(NRDataWall, wallId, WallId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataWall, latitude, Latitude, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataWall, longitude, Longitude, std::int64_t);
  // All three position values of a wall are 64-bit, including the altitude, which has 32 bits in
  // NRDataGpsInfo.
  NR_EXPECT_PROPERTY(NRDataWall, altitude, Altitude, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataWall, radius, Radius, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataWall, width, Width, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataWall, length, Length, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataWall, topicId, TopicId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataWall, topicText, TopicText, NROptString);
  // A string, as in NRDraftType, although the wall and topic ids around it are numbers.
  NR_EXPECT_PROPERTY(NRDataWall, regionId, RegionId, NROptString);
  NR_EXPECT_PROPERTY(NRDataWall, msgCount, MsgCount, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataWall, wallName, WallName, NROptString);
  NR_EXPECT_PROPERTY(NRDataWall, wallDesc, WallDesc, NROptString);
  NR_EXPECT_PROPERTY(NRDataWall, imageUrl, ImageUrl, NROptString);
  NR_EXPECT_PROPERTY(NRDataWall, visitedCount, VisitedCount, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataWall, type, Type, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataWall, address, Address, NROptString);
  NR_EXPECT_PROPERTY(NRDataWall, hot, Hot, std::int32_t);
// NRDataBannerInfo
  NR_EXPECT_PROPERTY(NRDataBannerInfo, bannerId, BannerId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataBannerInfo, linkType, LinkType, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataBannerInfo, picUrl, PicUrl, NROptString);
  NR_EXPECT_PROPERTY(NRDataBannerInfo, linkUrl, LinkUrl, NROptString);
  // Start and end are 64-bit and can exceed 2147483647, while playTime and secPlayInterTime below
  // are limited to it. Adding playTime to startTime is therefore to be done in 64 bits.
  NR_EXPECT_PROPERTY(NRDataBannerInfo, startTime, StartTime, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataBannerInfo, endTime, EndTime, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataBannerInfo, playTime, PlayTime, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataBannerInfo, secPlayInterTime, SecPlayInterTime, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataBannerInfo, showNum, ShowNum, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataBannerInfo, clickMode, ClickMode, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataBannerInfo, bannerCodeId, BannerCodeId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataBannerInfo, bannerGroupId, BannerGroupId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataBannerInfo, lbsAcceId, LbsAcceId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataBannerInfo, bannerName, BannerName, NROptString);
// NRDataWQSmpInf
  NR_EXPECT_PROPERTY(NRDataWQSmpInf, wqType, WqType, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataWQSmpInf, wqId, WqId, std::int64_t);
  // 32 bits beside a 64-bit wqId, so the two numbers must not be swapped when the record is
  // filled; the compiler would accept the id here and cut it.
  NR_EXPECT_PROPERTY(NRDataWQSmpInf, wqNewMsgNo, WqNewMsgNo, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataWQSmpInf, wqName, WqName, NROptString);
  NR_EXPECT_PROPERTY(NRDataWQSmpInf, wqIconUrl, WqIconUrl, NROptString);
// NRDataWQDtl
  NR_EXPECT_PROPERTY(NRDataWQDtl, wqType, WqType, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataWQDtl, wqId, WqId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataWQDtl, wqNumber, WqNumber, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataWQDtl, wqMsgTotal, WqMsgTotal, std::int32_t);
  // Creation time in 32 bits, the width of the message times, not the 64 bits that banners and
  // splash screens use for theirs.
  NR_EXPECT_PROPERTY(NRDataWQDtl, wqCreateTime, WqCreateTime, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataWQDtl, wqName, WqName, NROptString);
  NR_EXPECT_PROPERTY(NRDataWQDtl, wqIconUrl, WqIconUrl, NROptString);
  NR_EXPECT_PROPERTY(NRDataWQDtl, wqIntro, WqIntro, NROptString);
  NR_EXPECT_PROPERTY(NRDataWQDtl, wqPublic, WqPublic, NROptString);
  NR_EXPECT_PROPERTY(NRDataWQDtl, wqFounder, WqFounder, NROptString);
  // Labels and managers are lists of strings, whereas wqFounder is a single optional string.
  NR_EXPECT_PROPERTY(NRDataWQDtl, wqLabelList, WqLabelList, NRStringList);
  NR_EXPECT_PROPERTY(NRDataWQDtl, wqManagerList, WqManagerList, NRStringList);
// NRDataSmpMsg
  NR_EXPECT_PROPERTY(NRDataSmpMsg, msgId, MsgId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataSmpMsg, time, Time, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataSmpMsg, author, Author, NROptString);
  // The codes in this record are unsigned, as in NRDataMsgRecord and unlike NRDataMessage, even
  // though author is a string as in the latter. The record thus matches neither of them
  // completely.
  NR_EXPECT_PROPERTY(NRDataSmpMsg, status, Status, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataSmpMsg, type, Type, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataSmpMsg, contentType, ContentType, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataSmpMsg, extSource, ExtSource, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataSmpMsg, content, Content, NROptString);
  NR_EXPECT_PROPERTY(NRDataSmpMsg, forwards, Forwards, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataSmpMsg, rootId, RootId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataSmpMsg, parentId, ParentId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataSmpMsg, videos, Videos, NRList<std::shared_ptr<NRDataVideo>>);
  // One shared pointer despite the plural name, so there is at most one position and no loop is
  // needed.
  NR_EXPECT_PROPERTY(NRDataSmpMsg, gpsinfs, Gpsinfs, std::shared_ptr<NRDataGpsInfo>);
  NR_EXPECT_PROPERTY(NRDataSmpMsg, subCntType, SubCntType, std::int32_t);
  // The elements are NRDataPicInf objects, not strings as the name may suggest; the address of a
  // picture has to be taken from each element's picUrl. An element pointer can be null.
  NR_EXPECT_PROPERTY(NRDataSmpMsg, picUrls, PicUrls, NRList<std::shared_ptr<NRDataPicInf>>);
// NRDataPicInf
  NR_EXPECT_PROPERTY(NRDataPicInf, picUrl, PicUrl, NROptString);
  // A signed 32-bit size ends at 2147483647, and multiplying height by width can pass that limit
  // as well, for example at 50000 by 50000, so such a product needs a wider type.
  NR_EXPECT_PROPERTY(NRDataPicInf, picSize, PicSize, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataPicInf, picHeight, PicHeight, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataPicInf, picWidth, PicWidth, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataPicInf, picXDPI, PicXDPI, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataPicInf, picYDPI, PicYDPI, std::int32_t);
// NRDataVideo
  NR_EXPECT_PROPERTY(NRDataVideo, miniPicUrl, MiniPicUrl, NROptString);
  // Each of the addresses is optional by itself, so a video may have one of them and lack another.
  NR_EXPECT_PROPERTY(NRDataVideo, realUrl, RealUrl, NROptString);
  NR_EXPECT_PROPERTY(NRDataVideo, playerUrl, PlayerUrl, NROptString);
  NR_EXPECT_PROPERTY(NRDataVideo, shortUrl, ShortUrl, NROptString);
  NR_EXPECT_PROPERTY(NRDataVideo, title, Title, NROptString);
// NRDataAudio
  NR_EXPECT_PROPERTY(NRDataAudio, musicId, MusicId, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataAudio, musicSourceId, MusicSourceId, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataAudio, url, Url, NROptString);
  NR_EXPECT_PROPERTY(NRDataAudio, name, Name, NROptString);
  NR_EXPECT_PROPERTY(NRDataAudio, author, Author, NROptString);
  // Text in this record, while source in NRDataMessage and NRDataMsgRecord is a one-byte number.
  NR_EXPECT_PROPERTY(NRDataAudio, source, Source, NROptString);
  NR_EXPECT_PROPERTY(NRDataAudio, shortUrl, ShortUrl, NROptString);
  // Signed 16 bits, with a largest value of 32767. A length of 40000 would be stored as -25536.
  NR_EXPECT_PROPERTY(NRDataAudio, audioTime, AudioTime, std::int16_t);
// NRDataShareInfo
  NR_EXPECT_PROPERTY(NRDataShareInfo, tagNo, TagNo, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataShareInfo, shareAccId, ShareAccId, NROptString);
  // The ids of wall and message have the 64-bit width of the records they belong to, so no
  // conversion is needed when sharing data is filled from them.
  NR_EXPECT_PROPERTY(NRDataShareInfo, shareWallId, ShareWallId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataShareInfo, shareMsgId, ShareMsgId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataShareInfo, shareTime, ShareTime, std::int32_t);
// NRDataAccountFromOldVer
  NR_EXPECT_PROPERTY(NRDataAccountFromOldVer, uin, Uin, NROptString);
  // All three properties occur in NRDataSimpleAccount with the same names and types, so they can
  // be copied over one by one.
  NR_EXPECT_PROPERTY(NRDataAccountFromOldVer, nickName, NickName, NROptString);
  NR_EXPECT_PROPERTY(NRDataAccountFromOldVer, md5Password, Md5Password, NROptString);
// NRDataPrivateUser
  NR_EXPECT_PROPERTY(NRDataPrivateUser, simpleAccount, SimpleAccount, std::shared_ptr<NRDataSimpleAccount>);
  NR_EXPECT_PROPERTY(NRDataPrivateUser, targetCount, TargetCount, std::int32_t);
  // Zero in a fresh record. Being signed, it can go below zero if it is decremented without a
  // check.
  NR_EXPECT_PROPERTY(NRDataPrivateUser, targetUnreadCount, TargetUnreadCount, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataPrivateUser, type, Type, std::int8_t);
// NRDataPrivateMsgSessionMode
  NR_EXPECT_PROPERTY(NRDataPrivateMsgSessionMode, textContent, TextContent, NROptString);
  NR_EXPECT_PROPERTY(NRDataPrivateMsgSessionMode, sessionMode, SessionMode, std::uint8_t);
// NRDataTopic
  NR_EXPECT_PROPERTY(NRDataTopic, topicId, TopicId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataTopic, text, Text, NROptString);
  NR_EXPECT_PROPERTY(NRDataTopic, time, Time, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataTopic, totalUser, TotalUser, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataTopic, totalMessage, TotalMessage, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataTopic, description, Description, NROptString);
  NR_EXPECT_PROPERTY(NRDataTopic, imgUrl, ImgUrl, NROptString);
  NR_EXPECT_PROPERTY(NRDataTopic, lbsSwitch, LbsSwitch, std::uint8_t);
// NRDataChannel
  NR_EXPECT_PROPERTY(NRDataChannel, channelId, ChannelId, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataChannel, channelName, ChannelName, NROptString);
  NR_EXPECT_PROPERTY(NRDataChannel, summary, Summary, NROptString);
  // A list of strings although the name is singular, so the code that shows an icon has to cope
  // with an empty list.
  NR_EXPECT_PROPERTY(NRDataChannel, iconUrl, IconUrl, NRStringList);
  NR_EXPECT_PROPERTY(NRDataChannel, channelType, ChannelType, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataChannel, contentType, ContentType, std::uint8_t);
  // The same 32-bit type as channelId, which it must keep in order to hold the id of another
  // channel.
  NR_EXPECT_PROPERTY(NRDataChannel, parentChannelId, ParentChannelId, std::int32_t);
// NRDataGroupInfo
  NR_EXPECT_PROPERTY(NRDataGroupInfo, groupId, GroupId, std::int64_t);
  // A signed byte, while the group id in the same record has 64 bits and so takes in the values of
  // each narrower groupId type listed above.
  NR_EXPECT_PROPERTY(NRDataGroupInfo, groupType, GroupType, std::int8_t);
  NR_EXPECT_PROPERTY(NRDataGroupInfo, groupName, GroupName, NROptString);
// NRDataKeptRecordInf
  NR_EXPECT_PROPERTY(NRDataKeptRecordInf, keyword, Keyword, NROptString);
  // A whole number of 32 bits, unlike accessTime in the search history below, which is a double
  // and can keep fractions.
  NR_EXPECT_PROPERTY(NRDataKeptRecordInf, updtime, Updtime, std::int32_t);
// NRSearchHistoryInfo
  NR_EXPECT_PROPERTY(NRSearchHistoryInfo, word, Word, NROptString);
  NR_EXPECT_PROPERTY(NRSearchHistoryInfo, accessTime, AccessTime, double);
// NRDataUpdateInfo
  NR_EXPECT_PROPERTY(NRDataUpdateInfo, shortQUA, ShortQUA, NROptString);
  NR_EXPECT_PROPERTY(NRDataUpdateInfo, lc, Lc, NROptString);
  NR_EXPECT_PROPERTY(NRDataUpdateInfo, ver, Ver, NROptString);
// NRDataSmpTopic
  NR_EXPECT_PROPERTY(NRDataSmpTopic, topicId, TopicId, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataSmpTopic, text, Text, NROptString);
  NR_EXPECT_PROPERTY(NRDataSmpTopic, totalMessage, TotalMessage, std::int32_t);
  // Shared picture objects, as in the picture lists of the message records, so a picture can
  // appear in both without being duplicated.
  NR_EXPECT_PROPERTY(NRDataSmpTopic, picList, PicList, NRList<std::shared_ptr<NRDataPicInf>>);
// NRDataSmpAcc
  NR_EXPECT_PROPERTY(NRDataSmpAcc, accId, AccId, NROptString);
  NR_EXPECT_PROPERTY(NRDataSmpAcc, nickName, NickName, NROptString);
  // Unsigned and spelled isVip here, signed and spelled isVIP in the two larger account records.
  // Both the call and the type change when code moves from one to the other.
  NR_EXPECT_PROPERTY(NRDataSmpAcc, isVip, IsVip, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataSmpAcc, faceUrl, FaceUrl, NROptString);
// NRDataSplashScreenInfo
  NR_EXPECT_PROPERTY(NRDataSplashScreenInfo, id, Id, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataSplashScreenInfo, picUrl, PicUrl, NROptString);
  // Begin and end have the same width as startTime and endTime of a banner, so one check of a time
  // window can serve both kinds of record.
  NR_EXPECT_PROPERTY(NRDataSplashScreenInfo, beginTime, BeginTime, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataSplashScreenInfo, endTime, EndTime, std::int64_t);
// NRDataVylCfgInfo
  NR_EXPECT_PROPERTY(NRDataVylCfgInfo, type, Type, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataVylCfgInfo, fileSize, FileSize, std::int32_t);
  // An unsigned byte holds 0 to 255. Counting up from 255 returns to 0, and counting down from 0
  // gives 255.
  NR_EXPECT_PROPERTY(NRDataVylCfgInfo, tryNum, TryNum, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataVylCfgInfo, netSwitch, NetSwitch, std::uint8_t);
  NR_EXPECT_PROPERTY(NRDataVylCfgInfo, callInter, CallInter, std::int32_t);
  NR_EXPECT_PROPERTY(NRDataVylCfgInfo, reportSwitch, ReportSwitch, std::uint8_t);
// NRDataVylStatInfo
  NR_EXPECT_PROPERTY(NRDataVylStatInfo, uuid, Uuid, NROptString);
  NR_EXPECT_PROPERTY(NRDataVylStatInfo, exceptionType, ExceptionType, NROptString);
  NR_EXPECT_PROPERTY(NRDataVylStatInfo, exceptionAddress, ExceptionAddress, NROptString);
  // A 64-bit number, whereas exceptionAddress above is kept as text and needs parsing before any
  // arithmetic.
  NR_EXPECT_PROPERTY(NRDataVylStatInfo, crashTime, CrashTime, std::int64_t);
  NR_EXPECT_PROPERTY(NRDataVylStatInfo, threadName, ThreadName, NROptString);
  NR_EXPECT_PROPERTY(NRDataVylStatInfo, callStack, CallStack, NROptString);
  NR_EXPECT_PROPERTY(NRDataVylStatInfo, causeBy, CauseBy, NROptString);
  NR_EXPECT_PROPERTY(NRDataVylStatInfo, osVer, OsVer, NROptString);
  NR_EXPECT_PROPERTY(NRDataVylStatInfo, productId, ProductId, NROptString);
  // Raw optional bytes despite the name, not an NRList, so its entries cannot be iterated as
  // objects without decoding.
  NR_EXPECT_PROPERTY(NRDataVylStatInfo, eventList, EventList, NROptBytes);

// Bases: the records named as NRDataModel's children derive from it, the
// others directly from the root object.
static_assert(std::is_base_of_v<pf::core::Object, NRDataModel>);
// Together with the check that NRDataModel derives from pf::core::Object, this also gives the
// record the root object as an indirect base, so the root needs no mention in these lines.
static_assert(std::is_base_of_v<NRDataModel, NRDataMessage>);
static_assert(std::is_base_of_v<NRDataModel, NRDataSimpleAccount>);
static_assert(std::is_base_of_v<NRDataModel, NRDataAccount>);
static_assert(std::is_base_of_v<NRDataModel, NRDataAccountFromOldVer>);
static_assert(std::is_base_of_v<NRDataModel, NRDataPrivateMessage>);
static_assert(std::is_base_of_v<NRDataModel, NRDataPrivateUser>);
static_assert(std::is_base_of_v<NRDataModel, NRDataTopic>);
// The last of the eight records under NRDataModel. Its name lacks the NRData prefix of the other
// seven, so the prefix is no guide to the base class.
static_assert(std::is_base_of_v<NRDataModel, NRDraftType>);
// The second condition is what separates the groups: is_base_of_v is also true for indirect bases,
// so the children of NRDataModel would pass the first one alone. NRDataMessage is such a child and
// NRDataMsgRecord is not, hence a function that takes an NRDataModel accepts just the former.
static_assert(std::is_base_of_v<pf::core::Object, NRDataMsgRecord> && !std::is_base_of_v<NRDataModel, NRDataMsgRecord>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataGpsInfo> && !std::is_base_of_v<NRDataModel, NRDataGpsInfo>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataPicInf> && !std::is_base_of_v<NRDataModel, NRDataPicInf>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataVideo> && !std::is_base_of_v<NRDataModel, NRDataVideo>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataAudio> && !std::is_base_of_v<NRDataModel, NRDataAudio>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataShareInfo> && !std::is_base_of_v<NRDataModel, NRDataShareInfo>);
// The same split applies to private messages: NRDataPrivateMessage is a model, while this record,
// which adds the time comparisons, is not.
static_assert(std::is_base_of_v<pf::core::Object, NRDataPrivateMsgRecord> && !std::is_base_of_v<NRDataModel, NRDataPrivateMsgRecord>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataPrivateMsgSessionMode> && !std::is_base_of_v<NRDataModel, NRDataPrivateMsgSessionMode>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataPoiInfo> && !std::is_base_of_v<NRDataModel, NRDataPoiInfo>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataWall> && !std::is_base_of_v<NRDataModel, NRDataWall>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataChannel> && !std::is_base_of_v<NRDataModel, NRDataChannel>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataBannerInfo> && !std::is_base_of_v<NRDataModel, NRDataBannerInfo>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataGroupInfo> && !std::is_base_of_v<NRDataModel, NRDataGroupInfo>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataKeptRecordInf> && !std::is_base_of_v<NRDataModel, NRDataKeptRecordInf>);
static_assert(std::is_base_of_v<pf::core::Object, NRSearchHistoryInfo> && !std::is_base_of_v<NRDataModel, NRSearchHistoryInfo>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataUpdateInfo> && !std::is_base_of_v<NRDataModel, NRDataUpdateInfo>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataWQSmpInf> && !std::is_base_of_v<NRDataModel, NRDataWQSmpInf>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataWQDtl> && !std::is_base_of_v<NRDataModel, NRDataWQDtl>);
// NRDataTopic derives from NRDataModel, but this shorter topic record does not, so the two share
// no base below the root object.
static_assert(std::is_base_of_v<pf::core::Object, NRDataSmpTopic> && !std::is_base_of_v<NRDataModel, NRDataSmpTopic>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataSmpMsg> && !std::is_base_of_v<NRDataModel, NRDataSmpMsg>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataSmpAcc> && !std::is_base_of_v<NRDataModel, NRDataSmpAcc>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataSplashScreenInfo> && !std::is_base_of_v<NRDataModel, NRDataSplashScreenInfo>);
static_assert(std::is_base_of_v<pf::core::Object, NRDataVylCfgInfo> && !std::is_base_of_v<NRDataModel, NRDataVylCfgInfo>);
// Each class that has a property list above also has a line in one of the two base groups. A new
// record needs both, since neither check notices a class that was left out.
static_assert(std::is_base_of_v<pf::core::Object, NRDataVylStatInfo> && !std::is_base_of_v<NRDataModel, NRDataVylStatInfo>);

}  // namespace
