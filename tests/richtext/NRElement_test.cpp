#include <gtest/gtest.h>

#include "foundation/PlaceTopicListRecords.h"
#include "richtext/NRElement.h"
#include "richtext/NRLexer.h"

namespace {

TEST(ElementTest, NewElementIsEmpty) {
  NRElement e;
  EXPECT_EQ(e.type(), 0);
  EXPECT_FALSE(e.text());
  EXPECT_FALSE(e.pelToId());
  EXPECT_FALSE(e.image());
  EXPECT_FALSE(e.wallInfo());
  EXPECT_FALSE(e.childList());
  EXPECT_FALSE(e.parent());
  EXPECT_EQ(e.textInSrcIndex(), 0);
  EXPECT_EQ(e.textDataLen(), 0);
}

TEST(ElementTest, ChildListIsMadeOnFirstChildAndDroppedWhenEmptied) {
  auto topic = NRLexer::createElementByType(NRElementTypeTopic, 3, 5);
  EXPECT_EQ(topic->type(), NRElementTypeTopic);
  EXPECT_EQ(topic->textInSrcIndex(), 3);
  EXPECT_EQ(topic->textDataLen(), 5);
  EXPECT_EQ(topic->text(), std::string());

  topic->addChildItem(nullptr);
  EXPECT_FALSE(topic->childList());
  auto child = NRLexer::createElementByType(NRElementTypeText, 3, 1);
  topic->addChildItem(child);
  topic->addChildItem(NRLexer::createElementByType(NRElementTypeText, 4, 1));
  ASSERT_TRUE(topic->childList());
  ASSERT_EQ(topic->childList()->size(), 2u);
  EXPECT_EQ((*topic->childList())[0], child);

  topic->deleteAllChildItem();
  EXPECT_FALSE(topic->childList());
  topic->deleteAllChildItem();  // on an absent list
  EXPECT_FALSE(topic->childList());
}

TEST(ElementTest, CopyKeepsContentButNotWallChildrenOrParent) {
  auto topic = NRLexer::createElementByType(NRElementTypeWallTopic, 2, 6);
  topic->setText("北京墙");
  topic->setPelToId("abc");
  topic->setImage(std::make_shared<pf::core::Object>());
  topic->setWallInfo(std::make_shared<NRDataWall>());
  auto child = NRLexer::createElementByType(NRElementTypeImage, 0, 0);
  child->setParent(topic);
  topic->addChildItem(child);

  auto copy = topic->copy();
  EXPECT_EQ(copy->type(), NRElementTypeWallTopic);
  EXPECT_EQ(copy->text(), "北京墙");
  EXPECT_EQ(copy->pelToId(), "abc");
  EXPECT_EQ(copy->image(), topic->image());
  EXPECT_EQ(copy->textInSrcIndex(), 2);
  EXPECT_EQ(copy->textDataLen(), 6);
  EXPECT_FALSE(copy->wallInfo());
  EXPECT_FALSE(copy->childList());
  EXPECT_FALSE(child->copy()->parent());
}

TEST(ElementTest, ParentIsNotRetained) {
  auto child = NRLexer::createElementByType(NRElementTypeText, 0, 1);
  {
    auto topic = NRLexer::createElementByType(NRElementTypeTopic, 0, 3);
    child->setParent(topic);
    topic->addChildItem(child);
    EXPECT_EQ(child->parent(), topic);
  }
  EXPECT_FALSE(child->parent());
}

}  // namespace
