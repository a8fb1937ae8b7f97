/*
 * Checks the account records as plain values in memory: what a new one reads as, which values it
 * can hold and how it prints itself. Texts are optional, so absent and empty stay apart, while
 * numbers start at 0. The last test covers the two id helpers, which have to agree with each other
 * on case.
 */
#include <gtest/gtest.h>

#include "foundation/AccountRecords.h"

namespace {

TEST(AccountRecordsTest, NewAccountsAreEmpty) {
  NRDataSimpleAccount s;
  EXPECT_FALSE(s.accountId());
  EXPECT_FALSE(s.nickName());
  EXPECT_EQ(s.isFromOldVer(), 0);
  EXPECT_EQ(s.isVIP(), 0);
  EXPECT_EQ(s.lastLocatedLatitude(), 0);
  NRDataAccount a;
  EXPECT_FALSE(a.historyHeadUrlList());
  EXPECT_EQ(a.gender(), 0);
  EXPECT_EQ(a.birthYear(), 0);
  NRDataAccountFromOldVer o;
  EXPECT_FALSE(o.uin());
  EXPECT_FALSE(o.md5Password());
}

TEST(AccountRecordsTest, EmptyNicknameIsNotAnAbsentOne) {
  NRDataSimpleAccount s;
  s.setNickName(std::string());
  EXPECT_TRUE(s.nickName().has_value());
  s.setNickName(std::nullopt);
  EXPECT_FALSE(s.nickName().has_value());
}

TEST(AccountRecordsTest, WideValuesKeepTheirRange) {
  NRDataSimpleAccount s;
  // About -180 billion, and 2 to the power of 40 below: both are far outside 32 bits, so narrowing
  // either field would change the value read back.
  s.setLastLocatedLongitude(-179999999LL * 1000);
  s.setPraiseNum(1LL << 40);
  NRDataAccount a;
  a.setGender(70000);  // 32-bit here, 8-bit in the short form
  a.setBirthYear(-1);
  EXPECT_EQ(s.lastLocatedLongitude(), -179999999000LL);
  EXPECT_EQ(s.praiseNum(), 1LL << 40);
  EXPECT_EQ(a.gender(), 70000);
  EXPECT_EQ(a.birthYear(), -1);
}

TEST(AccountRecordsTest, Descriptions) {
  NRDataSimpleAccount s;
  s.setAccountId("Alice");
  s.setNickName("爱丽丝");
  // An absent text prints as "(null)". The label is "nickname" here but "nickName" in the full
  // account.
  EXPECT_EQ(s.description(), "accountId:Alice\nnickname:爱丽丝\nfaceUrl:(null)");
  NRDataAccount a;
  a.setAccountId("bob");
  a.setFaceUrl("http://h/b.jpg");
  EXPECT_EQ(a.description(), "accountId:bob\nnickName:(null)\nfaceUrl:http://h/b.jpg");
}

TEST(AccountIdTest, ComparedInLowerCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } const cases[] = {
      {"alice", "alice", true},  {"Alice", "aLICE", true}, {"alice", "alice2", false},
      {"", "", true},            {"a_1", "A_1", true},     {"alice", "bob", false},
      {"中文A", "中文a", true},  {"中文", "中又", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NRAccountIdEquals(c.a, c.b), c.equal) << c.a << " / " << c.b;
    // Two keys must be equal exactly when the ids compare equal, so each row is run through both
    // helpers.
    EXPECT_EQ(NRAccountIdKey(c.a) == NRAccountIdKey(c.b), c.equal) << c.a << " / " << c.b;
  }
  EXPECT_EQ(NRAccountIdKey("MiXeD_Case9"), "mixed_case9");
}

}  // namespace
