/*
 * Holds account data as plain values that are filled in through setters and read through getters,
 * with no checks between fields. The three classes share the base NRDataModel but are not derived
 * from one another, so moving data from one form to another means copying it field by field. Text
 * that was never set is absent, which differs from empty text, and numbers start at 0.
 */
#pragma once
// Accounts: the short form that travels with messages and lists (also the
// entry of the logged-in account list), the full profile, and an account
// taken over from the previous application version.

#include "foundation/DataModel.h"

// Some fields share a name with NRDataAccount but not a type: gender has 8 bits here and 32 there.
class NRDataSimpleAccount : public NRDataModel {
 public:
  // accountId, nickname and faceUrl, one per line.
  std::string description() const;

  // The macro opens a public section and leaves the class private again, so a member added after
  // the properties needs its own access label.
  NR_PROPERTY(NROptString, accountId, AccountId)
  NR_PROPERTY(NROptString, nickName, NickName)
  NR_PROPERTY(std::int8_t, isVIP, IsVIP)
  NR_PROPERTY(std::int8_t, isForbbiden, IsForbbiden)
  NR_PROPERTY(std::int8_t, gender, Gender)
  NR_PROPERTY(NROptString, faceUrl, FaceUrl)
  NR_PROPERTY(std::int8_t, isFollower, IsFollower)
  NR_PROPERTY(std::int8_t, isFollowing, IsFollowing)
  NR_PROPERTY(std::int32_t, followerAmount, FollowerAmount)
  NR_PROPERTY(std::int32_t, followingAmount, FollowingAmount)
  NR_PROPERTY(std::int32_t, groupId, GroupId)
  NR_PROPERTY(NROptString, uin, Uin)
  NR_PROPERTY(NROptString, md5Password, Md5Password)
  NR_PROPERTY(std::int8_t, isFromOldVer, IsFromOldVer)
  NR_PROPERTY(std::int64_t, lastLocatedLatitude, LastLocatedLatitude)
  NR_PROPERTY(std::int64_t, lastLocatedLongitude, LastLocatedLongitude)
  NR_PROPERTY(std::int64_t, lastLocatedTime, LastLocatedTime)
  NR_PROPERTY(std::uint8_t, isShield, IsShield)
  NR_PROPERTY(std::int64_t, praiseNum, PraiseNum)
  NR_PROPERTY(std::int32_t, headPicNum, HeadPicNum)
};

// Numbers start at 0, so an unset birthday reads as 0 in all three parts. historyHeadUrlList is a
// shared reference: a copy of the record points to the same vector, and a change made through one
// shows in the other.
class NRDataAccount : public NRDataModel {
 public:
  // accountId, nickName and faceUrl, one per line.
  std::string description() const;

  NR_PROPERTY(NROptString, accountId, AccountId)
  NR_PROPERTY(NROptString, nickName, NickName)
  NR_PROPERTY(std::int8_t, isVIP, IsVIP)
  NR_PROPERTY(std::int8_t, isVerifyCharName, IsVerifyCharName)
  NR_PROPERTY(std::int8_t, isForbbiden, IsForbbiden)
  NR_PROPERTY(std::int8_t, isBindMobile, IsBindMobile)
  NR_PROPERTY(std::int8_t, isAssistant, IsAssistant)
  NR_PROPERTY(std::int32_t, gender, Gender)
  NR_PROPERTY(NROptString, country, Country)
  NR_PROPERTY(NROptString, province, Province)
  NR_PROPERTY(NROptString, city, City)
  NR_PROPERTY(NROptString, district, District)
  NR_PROPERTY(std::int16_t, birthYear, BirthYear)
  NR_PROPERTY(std::int16_t, birthMonth, BirthMonth)
  NR_PROPERTY(std::int16_t, birthDay, BirthDay)
  NR_PROPERTY(std::int16_t, age, Age)
  NR_PROPERTY(NROptString, summary, Summary)
  NR_PROPERTY(NROptString, faceUrl, FaceUrl)
  NR_PROPERTY(std::int8_t, isFollower, IsFollower)
  NR_PROPERTY(std::int8_t, isFollowing, IsFollowing)
  NR_PROPERTY(std::int32_t, followerAmount, FollowerAmount)
  NR_PROPERTY(std::int32_t, followingAmount, FollowingAmount)
  NR_PROPERTY(std::int32_t, postAmount, PostAmount)
  NR_PROPERTY(NROptString, vipSummary, VipSummary)
  NR_PROPERTY(std::uint8_t, isShield, IsShield)
  NR_PROPERTY(std::uint8_t, isBlack, IsBlack)
  NR_PROPERTY(std::int64_t, praiseNum, PraiseNum)
  NR_PROPERTY(NRStringList, historyHeadUrlList, HistoryHeadUrlList)
  NR_PROPERTY(std::int32_t, clientType, ClientType)
  NR_PROPERTY(std::uint8_t, bChatable, BChatable)
  NR_PROPERTY(std::int32_t, photoSharedNum, PhotoSharedNum)
};

// One account found in the previous application version during migration.
class NRDataAccountFromOldVer : public NRDataModel {
  // No access label is needed before this line, since the macro supplies it.
  NR_PROPERTY(NROptString, uin, Uin)
  NR_PROPERTY(NROptString, nickName, NickName)
  NR_PROPERTY(NROptString, md5Password, Md5Password)
};
