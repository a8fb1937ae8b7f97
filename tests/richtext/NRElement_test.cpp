/*
 * Checks how rich-text elements store and share their optional parts. Elements come either from
 * the default constructor or from NRLexer::createElementByType, which sets the type and source
 * range. There are two ways to duplicate one: copy() leaves out wall info, children and parent,
 * while C++ copy construction and assignment carry them over. Parents own their children through
 * the child list, and a child's link back to its parent does not keep that parent alive.
 */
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
  // A factory-made element has a text that is present but empty, unlike the default-constructed
  // element, whose text is absent.
  EXPECT_EQ(topic->text(), std::string());

  // A null child is ignored and must not bring the list into being.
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
  // The topic is still alive here, so a null parent shows that copy() dropped the link, not that
  // the link expired.
  EXPECT_FALSE(child->copy()->parent());
}

TEST(ElementTest, CopiedAndAssignedElementsHoldTheirOwnExtras) {
  auto parent = NRLexer::createElementByType(NRElementTypeTopic, 0, 4);
  NRElement original;
  original.setPelToId("user_1");
  original.setImage(std::make_shared<pf::core::Object>());
  original.setWallInfo(std::make_shared<NRDataWall>());
  original.addChildItem(NRLexer::createElementByType(NRElementTypeText, 0, 1));
  original.setParent(parent);
  // Kept so that the copies can be compared by pointer identity after the original has let go of
  // its own references.
  const auto image = original.image();
  const auto wall = original.wallInfo();

  NRElement constructed(original);
  NRElement assigned;
  // Giving the target an id beforehand makes the assignment replace an existing value, not just
  // fill an empty element.
  assigned.setPelToId("other");
  assigned = original;
  for (const NRElement* e : {&constructed, &assigned}) {
    EXPECT_EQ(e->pelToId(), "user_1");
    EXPECT_EQ(e->image(), image);
    EXPECT_EQ(e->wallInfo(), wall);
    ASSERT_TRUE(e->childList());
    EXPECT_EQ(e->childList()->size(), 1u);
    EXPECT_EQ(e->parent(), parent);
  }

  // Changing the original leaves the copies as they were.
  original.setPelToId(std::nullopt);
  original.setImage(nullptr);
  original.setWallInfo(nullptr);
  original.deleteAllChildItem();
  EXPECT_FALSE(original.pelToId());
  EXPECT_FALSE(original.image());
  EXPECT_FALSE(original.wallInfo());
  for (const NRElement* e : {&constructed, &assigned}) {
    EXPECT_EQ(e->pelToId(), "user_1");
    EXPECT_EQ(e->image(), image);
    EXPECT_EQ(e->wallInfo(), wall);
    EXPECT_TRUE(e->childList());
  }

  // A mention's id alone, and a child's parent alone, read back without the rest.
  NRElement mention;
  mention.setPelToId("user_2");
  EXPECT_EQ(mention.pelToId(), "user_2");
  EXPECT_FALSE(mention.image());
  EXPECT_FALSE(mention.wallInfo());
  EXPECT_FALSE(mention.childList());
  NRElement child;
  child.setParent(parent);
  EXPECT_EQ(child.parent(), parent);
  EXPECT_FALSE(child.pelToId());
  EXPECT_FALSE(child.childList());
  // This element has a parent but no children, so clearing must cope with a list that was never
  // made.
  child.deleteAllChildItem();
  EXPECT_FALSE(child.childList());
}

TEST(ElementTest, ParentIsNotRetained) {
  auto child = NRLexer::createElementByType(NRElementTypeText, 0, 1);
  {
    // This local is the only owner of the topic. The topic's list holds the child, so an owning
    // link back would form a cycle and keep both alive; after the block, parent() has to read as
    // null.
    auto topic = NRLexer::createElementByType(NRElementTypeTopic, 0, 3);
    child->setParent(topic);
    topic->addChildItem(child);
    EXPECT_EQ(child->parent(), topic);
  }
  EXPECT_FALSE(child->parent());
}

}  // namespace
