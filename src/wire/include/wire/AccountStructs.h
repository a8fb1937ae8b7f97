/*
 * Declares the account structures that are read from the tagged binary format, each from one macro
 * list of tag, type, name and whether the field is required. A structure expands its list with
 * BRISEL_MEMBER to get its data members. BixInputStream takes the description from info() and
 * fills the object through readFrom, while className() gives the name under which AttrBundle looks
 * a value up. None of the structures declares writeTo, so they can be got from an AttrBundle or a
 * stream but not put into a bundle.
 */
#pragma once
// Wire structures of accounts: Account with its nested AccountExtra,
// SimpleAccount, SmpAcc and PrivateUser.

#include "wire/BriselFields.h"

namespace brisel {

// Held by Account at tag 29 (no class name; not used by the client).
#define BRISEL_ACCOUNTEXTRA_FIELDS(F)            \
  F(1, std::string, textTag1, kRequired)         \
  F(2, float, floatTag2, kRequired)

// Account holds this by value, so it must be defined first. Without a className() it does not meet
// BixNamedReadable: it can be read as a nested field, but AttrBundle::get does not accept it.
struct AccountExtra {
  BRISEL_ACCOUNTEXTRA_FIELDS(BRISEL_MEMBER)
  static const qor::StructInfo& info();
  // The member name and signature are fixed by the BixReadable concept. Renaming it would stop
  // readStruct and readList from accepting the type.
  void readFrom(qor::BixInputStream& in);
  // Members are compared one by one, floatTag2 as a float: a NaN there makes a structure unequal
  // even to its own copy.
  bool operator==(const AccountExtra&) const = default;
};

// A full account profile; birth date as year, month, day.
#define BRISEL_ACCOUNT_FIELDS(F)                                  \
  F(1, std::string, accountId, kRequired)                         \
  F(2, std::string, nickName, kRequired)                          \
  F(3, std::int8_t, isVIP, kRequired)                             \
  F(4, std::int8_t, isVerifyCharName, kRequired)                  \
  F(5, std::int8_t, isForbbiden, kRequired)                       \
  F(6, std::int8_t, isBindMobile, kRequired)                      \
  F(7, std::int8_t, isAssistant, kRequired)                       \
  F(8, std::int32_t, gender, kRequired)                           \
  F(9, std::string, country, kRequired)                           \
  F(10, std::string, province, kRequired)                         \
  F(11, std::string, city, kRequired)                             \
  F(12, std::string, district, kRequired)                         \
  F(13, std::int16_t, birthYear, kRequired)                       \
  F(14, std::int16_t, birthMonth, kRequired)                      \
  F(15, std::int16_t, birthDay, kRequired)                        \
  F(16, std::int16_t, age, kRequired)                             \
  F(17, std::string, summary, kRequired)                          \
  F(18, std::string, faceUrl, kRequired)                          \
  F(19, std::int8_t, isFollower, kRequired)                       \
  F(20, std::int8_t, isFollowing, kRequired)                      \
  F(21, std::int32_t, followerAmount, kRequired)                  \
  F(22, std::int32_t, followingAmount, kRequired)                 \
  F(23, std::int32_t, postAmount, kRequired)                      \
  F(24, std::string, vipSummary, kOptional)                       \
  F(25, std::int8_t, isBlack, kOptional)                          \
  F(26, std::int8_t, isShield, kOptional)                         \
  F(27, std::int64_t, praiseNum, kOptional)                       \
  F(28, std::vector<std::string>, historyHeadUrlList, kOptional)  \
  F(29, AccountExtra, accountExtra, kOptional)                    \
  F(30, std::int8_t, bChatable, kOptional)                        \
  F(31, std::int32_t, clientType, kOptional)                      \
  F(32, std::int8_t, byteTag32, kOptional)                        \
  F(33, std::int32_t, photoSharedNum, kOptional)

// Tags 1 to 23 are required and 24 to 33 optional. The stream only moves forward, so the fields
// have to be read in rising tag order, and a new field belongs at the end with a new tag.
struct Account {
  BRISEL_ACCOUNT_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  // The stream's typed reads leave the destination as it was when an optional field is absent.
  // What an object held before the call can therefore matter, and a fresh one avoids old values.
  void readFrom(qor::BixInputStream& in);
  // The comparison includes the nested accountExtra, so its float can make two otherwise equal
  // accounts differ.
  bool operator==(const Account&) const = default;
};

// The short account of lists and relations; gender is a char here and the
// last located position gives latitude before longitude.
#define BRISEL_SIMPLEACCOUNT_FIELDS(F)                   \
  F(1, std::string, accountId, kRequired)                \
  F(2, std::string, nickName, kRequired)                 \
  F(3, std::int8_t, isVIP, kRequired)                    \
  F(4, std::int8_t, isForbbiden, kRequired)              \
  F(5, std::int8_t, gender, kRequired)                   \
  F(6, std::string, faceUrl, kRequired)                  \
  F(7, std::int8_t, isFollower, kOptional)               \
  F(8, std::int8_t, isFollowing, kOptional)              \
  F(9, std::int32_t, followerAmount, kOptional)          \
  F(10, std::int32_t, followingAmount, kOptional)        \
  F(11, std::int64_t, lastLocatedLatitude, kOptional)    \
  F(12, std::int64_t, lastLocatedLongitude, kOptional)   \
  F(13, std::int64_t, lastLocatedTime, kOptional)        \
  F(14, std::int8_t, isShield, kOptional)                \
  F(15, std::int64_t, praiseNum, kOptional)              \
  F(16, std::int32_t, headPicNum, kOptional)             \
  F(17, std::string, textTag17, kOptional)               \
  F(18, std::int8_t, byteTag18, kOptional)

// The tags do not line up with Account's: tag 4 is isForbbiden here and isVerifyCharName there,
// and gender is one byte at tag 5 instead of an int32 at tag 8. Bytes of one must not be read as
// the other. Only tags 1 to 6 are required.
struct SimpleAccount {
  BRISEL_SIMPLEACCOUNT_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  bool operator==(const SimpleAccount&) const = default;
};

// The minimal account of the picture album lists.
#define BRISEL_SMPACC_FIELDS(F)                  \
  F(1, std::string, accId, kRequired)            \
  F(2, std::string, nickName, kRequired)         \
  F(3, std::int8_t, isVip, kRequired)            \
  F(4, std::string, faceUrl, kRequired)

// All four fields are required. The members are accId and isVip, not accountId and isVIP as in the
// other accounts, so code written for those does not fit this one unchanged.
struct SmpAcc {
  BRISEL_SMPACC_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  bool operator==(const SmpAcc&) const = default;
};

// A private-message partner.
#define BRISEL_PRIVATEUSER_FIELDS(F)                 \
  F(1, SimpleAccount, simpleAccount, kRequired)      \
  F(2, std::int32_t, targetCount, kRequired)         \
  F(3, std::int32_t, targetUnreadCount, kRequired)   \
  F(4, std::int8_t, type, kOptional)

// SimpleAccount is nested by value at tag 1 and has to be complete before this point. Its tags are
// numbered separately, so its tag 2 (nickName) does not clash with targetCount. Only type may be
// absent.
struct PrivateUser {
  BRISEL_PRIVATEUSER_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  bool operator==(const PrivateUser&) const = default;
};

}  // namespace brisel
