// Accounts: SimpleAccount, Account, PrivateUser and SmpAcc.

#include "convert/ConvertForms.h"
#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "wire/AccountStructs.h"
#include "wire/Converters.h"

namespace qor {

using convert::arrayFromWire;
using convert::fromAttr;

// ---- SimpleAccount ----------------------------------------------------------------

namespace {

// Texts of an element that is still needed are copied; those of an element
// read only to be converted are taken.
NROptString text(const std::string& bytes) { return stringFromWire(bytes); }
// Picked when the element is not const. The bytes may be moved out, so a field read through this
// overload must not be read a second time.
NROptString text(std::string& bytes) { return convert::takeText(bytes); }

// One body serves both forms. A is deduced as const brisel::SimpleAccount when
// simpleAccountFromWire calls it, which selects the copying text overload, and is the plain type
// when a RecordStream calls it, which selects the taking one. A new text field has to go through
// text() to keep that choice.
template <class A>
std::shared_ptr<NRDataSimpleAccount> simpleAccountRecord(A& w) {
  auto r = std::make_shared<NRDataSimpleAccount>();
  r->setAccountId(text(w.accountId));
  r->setNickName(text(w.nickName));
  r->setIsVIP(w.isVIP);
  r->setIsForbbiden(w.isForbbiden);
  r->setGender(w.gender);
  r->setFaceUrl(text(w.faceUrl));
  r->setIsFollower(w.isFollower);
  r->setIsFollowing(w.isFollowing);
  r->setFollowerAmount(w.followerAmount);
  r->setFollowingAmount(w.followingAmount);
  r->setLastLocatedLatitude(w.lastLocatedLatitude);
  r->setLastLocatedLongitude(w.lastLocatedLongitude);
  r->setLastLocatedTime(w.lastLocatedTime);
  // The conversion to an unsigned byte is modulo 256, so a wire value of -1 would be stored as
  // 255.
  r->setIsShield(static_cast<std::uint8_t>(w.isShield));
  r->setPraiseNum(w.praiseNum);
  r->setHeadPicNum(w.headPicNum);
  // textTag17 and byteTag18 are not used.
  return r;
}

}  // namespace

// The const parameter makes the shared body copy, so w is intact afterwards and may be part of a
// larger structure, as in privateUserFromWire. The result is never null.
std::shared_ptr<NRDataSimpleAccount> simpleAccountFromWire(const brisel::SimpleAccount& w) {
  return simpleAccountRecord(w);
}

// An empty vector gives null. Otherwise the list is as long as the input, because the element
// converter drops nothing.
RecordList<NRDataSimpleAccount> simpleAccountArrayFromWire(const std::vector<brisel::SimpleAccount>& wire) {
  return arrayFromWire(wire, &simpleAccountFromWire);
}

// Null when the container has no attribute of that name. The texts are copied out of the decoded
// local, since the converter sees it as const.
std::shared_ptr<NRDataSimpleAccount> simpleAccountFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<brisel::SimpleAccount>(attrs, name, &simpleAccountFromWire);
}

// Streams the elements through one reused structure instead of building a vector of them. The
// non-const instantiation moves texts out of that structure, which is fine because the stream
// resets it to a fresh value after each conversion.
RecordList<NRDataSimpleAccount> simpleAccountArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return convert::RecordStream<brisel::SimpleAccount, NRDataSimpleAccount>::fromAttr(
      attrs, name, &simpleAccountRecord<brisel::SimpleAccount>);
}

// ---- Account ----------------------------------------------------------------------

std::shared_ptr<NRDataAccount> accountFromWire(const brisel::Account& w) {
  // Only const access to w, so each text and list is copied and the record keeps no reference into
  // the wire structure.
  auto r = std::make_shared<NRDataAccount>();
  r->setAccountId(stringFromWire(w.accountId));
  r->setNickName(stringFromWire(w.nickName));
  r->setIsVIP(w.isVIP);
  r->setIsVerifyCharName(w.isVerifyCharName);
  r->setIsForbbiden(w.isForbbiden);
  r->setIsBindMobile(w.isBindMobile);
  r->setIsAssistant(w.isAssistant);
  r->setGender(w.gender);
  r->setCountry(stringFromWire(w.country));
  r->setProvince(stringFromWire(w.province));
  r->setCity(stringFromWire(w.city));
  r->setDistrict(stringFromWire(w.district));
  r->setBirthYear(w.birthYear);
  r->setBirthMonth(w.birthMonth);
  r->setBirthDay(w.birthDay);
  r->setAge(w.age);
  r->setSummary(stringFromWire(w.summary));
  r->setFaceUrl(stringFromWire(w.faceUrl));
  r->setIsFollower(w.isFollower);
  r->setIsFollowing(w.isFollowing);
  r->setFollowerAmount(w.followerAmount);
  r->setFollowingAmount(w.followingAmount);
  r->setPostAmount(w.postAmount);
  r->setVipSummary(stringFromWire(w.vipSummary));
  // Narrowed to an unsigned byte modulo 256, like isShield and bChatable below; the other flags
  // are handed to their setters without a cast.
  r->setIsBlack(static_cast<std::uint8_t>(w.isBlack));
  r->setIsShield(static_cast<std::uint8_t>(w.isShield));
  r->setPraiseNum(w.praiseNum);
  r->setHistoryHeadUrlList(stringArrayFromWire(w.historyHeadUrlList));
  // accountExtra is not used.
  r->setBChatable(static_cast<std::uint8_t>(w.bChatable));
  r->setClientType(w.clientType);
  // byteTag32 is not used.
  r->setPhotoSharedNum(w.photoSharedNum);
  return r;
}

// Decodes a single account into a local and converts that. A missing attribute gives null rather
// than a record with default fields.
std::shared_ptr<NRDataAccount> accountFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<brisel::Account>(attrs, name, &accountFromWire);
}

// ---- PrivateUser ------------------------------------------------------------------

std::shared_ptr<NRDataPrivateUser> privateUserFromWire(const brisel::PrivateUser& w) {
  auto r = std::make_shared<NRDataPrivateUser>();
  // The nested account is converted by its const form, so its texts are copied. It is set even
  // when the wire account holds only defaults, so the field is not null after this.
  r->setSimpleAccount(simpleAccountFromWire(w.simpleAccount));
  r->setTargetCount(w.targetCount);
  r->setTargetUnreadCount(w.targetUnreadCount);
  r->setType(w.type);
  return r;
}

RecordList<NRDataPrivateUser> privateUserArrayFromWire(const std::vector<brisel::PrivateUser>& wire) {
  return arrayFromWire(wire, &privateUserFromWire);
}

// Null when the attribute is missing or holds no elements; otherwise there is one record per
// decoded element, in wire order.
RecordList<NRDataPrivateUser> privateUserArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  // The stream wants a function taking a non-const reference, and a pointer to privateUserFromWire
  // does not convert to that type. The lambda captures nothing, so it converts to the plain
  // pointer needed. Texts are still copied here, because the call goes through the const form.
  return convert::RecordStream<brisel::PrivateUser, NRDataPrivateUser>::fromAttr(
      attrs, name, [](brisel::PrivateUser& w) { return privateUserFromWire(w); });
}

// ---- SmpAcc -----------------------------------------------------------------------

std::shared_ptr<NRDataSmpAcc> smpAccFromWire(const brisel::SmpAcc& w) {
  auto r = std::make_shared<NRDataSmpAcc>();
  r->setAccId(stringFromWire(w.accId));
  r->setNickName(stringFromWire(w.nickName));
  // Cast to an unsigned byte, unlike isVIP of the larger account records, which is passed on as it
  // is.
  r->setIsVip(static_cast<std::uint8_t>(w.isVip));
  r->setFaceUrl(stringFromWire(w.faceUrl));
  return r;
}

// Keeps every element, as smpAccFromWire has no input for which it returns null.
RecordList<NRDataSmpAcc> smpAccArrayFromWire(const std::vector<brisel::SmpAcc>& wire) {
  return arrayFromWire(wire, &smpAccFromWire);
}

RecordList<NRDataSmpAcc> smpAccArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  // The lambda adapts the const converter to the stream's non-const signature, as for PrivateUser.
  return convert::RecordStream<brisel::SmpAcc, NRDataSmpAcc>::fromAttr(
      attrs, name, [](brisel::SmpAcc& w) { return smpAccFromWire(w); });
}

}  // namespace qor
