/*
 * Puts questions to lexer delegates built from small dictionaries: a nickname by account id, a
 * wall by name, an emoticon by key. Account ids are matched without regard to case, wall names
 * exactly, and emoticons come from a table that needs no dictionary.
 */
#include <gtest/gtest.h>

#include "LexerFixture.h"
#include "foundation/GroupRecords.h"

using namespace richtext_test;

namespace {

// The fixture files the second account under "tony_1" although its record says "Tony_1", so the id
// asked for has to be folded to lower case to match the key.
TEST(MessageRecordLexerDelegateTest, NicknamesByLowerCaseId) {
  auto d = makeDelegate();
  EXPECT_EQ(d->getNikeNameByPelToId("abc"), "小明");
  EXPECT_EQ(d->getNikeNameByPelToId("ABC"), "小明");
  EXPECT_EQ(d->getNikeNameByPelToId("Tony_1"), "托尼");
  EXPECT_FALSE(d->getNikeNameByPelToId("nobody"));
  EXPECT_FALSE(d->getNikeNameByPelToId(""));
}

// Finding the key is not enough: a record without a nickname and a null record both count as
// unknown.
TEST(MessageRecordLexerDelegateTest, AccountWithoutNicknameIsUnknown) {
  auto accounts = std::make_shared<NRSimpleAccountDic::element_type>();
  (*accounts)["anon"] = std::make_shared<NRDataSimpleAccount>();
  (*accounts)["empty"] = nullptr;
  auto d = MessageRecordLexerDelegate::initWithSimpleAccountDic(accounts);
  EXPECT_FALSE(d->getNikeNameByPelToId("anon"));
  EXPECT_FALSE(d->getNikeNameByPelToId("empty"));
  EXPECT_FALSE(d->wallDic());
}

TEST(MessageRecordLexerDelegateTest, SimpleInfoAccounts) {
  auto accounts = std::make_shared<NRSmpAccDic::element_type>();
  auto a = std::make_shared<NRDataSmpAcc>();
  a->setAccId("Lily");
  a->setNickName("莉莉");
  (*accounts)["lily"] = a;
  auto d = MessageRecordLexerDelegate::initWithSmpAccDic(accounts);
  EXPECT_EQ(d->getNikeNameByPelToId("LILY"), "莉莉");
  EXPECT_FALSE(d->getNikeNameByPelToId("abc"));
  // This kind of delegate is given no walls, so a wall name that the fixture's delegate knows is
  // unknown here.
  EXPECT_FALSE(d->getNRDataWallByWallName("北京墙"));
  EXPECT_FALSE(d->simpleAccountDic());
}

TEST(MessageRecordLexerDelegateTest, NoDictionariesKnowNothing) {
  auto d = MessageRecordLexerDelegate::initWithSimpleAccountDic(nullptr, nullptr);
  EXPECT_FALSE(d->getNikeNameByPelToId("abc"));
  EXPECT_FALSE(d->getNRDataWallByWallName("北京墙"));
  EXPECT_TRUE(d->checkFaceIconByKey("/微笑"));
}

TEST(MessageRecordLexerDelegateTest, WallsByExactName) {
  auto d = makeDelegate();
  auto w = d->getNRDataWallByWallName("北京墙");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->wallId(), 7);
  EXPECT_FALSE(d->getNRDataWallByWallName(""));
  EXPECT_FALSE(d->getNRDataWallByWallName("北京"));
  // Wall names are not folded as account ids are, so "B" does not find "b".
  EXPECT_FALSE(d->getNRDataWallByWallName("看/微笑B"));
}

TEST(MessageRecordLexerDelegateTest, EmoticonsFromTheSharedTable) {
  auto d = makeDelegate();
  EXPECT_TRUE(d->checkFaceIconByKey("/微笑"));
  EXPECT_TRUE(d->checkFaceIconByKey("/OK"));
  // The start of a longer key, here of "/微笑", is not a match.
  EXPECT_FALSE(d->checkFaceIconByKey("/微"));
}

}  // namespace
