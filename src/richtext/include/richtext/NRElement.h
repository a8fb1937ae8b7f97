#pragma once
// One typed piece of lexed message text. Positions count UTF-16 code units of
// the source text; texts are UTF-8.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/core/Object.h"

class NRDataWall;
class NRElement;
using NRElementList = std::vector<std::shared_ptr<NRElement>>;

// Element types. The type space is shared with other parts of the client,
// which add kinds of their own to records and layouts.
enum NRElementType : std::int32_t {
  NRElementTypeText = 0,
  NRElementTypeLink = 1,
  NRElementTypeMention = 2,
  NRElementTypeTopic = 3,
  NRElementTypeEmoticon = 4,
  NRElementTypeImage = 5,
  NRElementTypeWallTopic = 8,
};

class NRElement : public pf::core::Object {
 public:
  NRElement() = default;
  ~NRElement() override;

  std::int32_t type() const { return type_; }
  void setType(std::int32_t type) { type_ = type; }

  // What is shown; absent until set.
  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text) { text_ = std::move(text); }

  // Account id of a resolved mention, exactly as written after the '@'.
  const std::optional<std::string>& pelToId() const { return pelToId_; }
  void setPelToId(std::optional<std::string> id) { pelToId_ = std::move(id); }

  // An image a later consumer may attach; the lexer leaves it empty.
  const pf::core::ObjectRef& image() const { return image_; }
  void setImage(pf::core::ObjectRef image) { image_ = std::move(image); }

  // The wall record of a wall topic.
  const std::shared_ptr<NRDataWall>& wallInfo() const { return wallInfo_; }
  void setWallInfo(std::shared_ptr<NRDataWall> wall) { wallInfo_ = std::move(wall); }

  // Children of a topic or wall topic; null until the first child is added.
  const std::shared_ptr<NRElementList>& childList() const { return childList_; }
  // Appends a child (a null child is ignored), creating the list on first use.
  void addChildItem(std::shared_ptr<NRElement> child);
  // Empties the child list and drops it: childList() is null afterwards.
  void deleteAllChildItem();

  // The topic that holds this element as a child; null at the top level. Not
  // retained.
  std::shared_ptr<NRElement> parent() const { return parent_.lock(); }
  void setParent(const std::shared_ptr<NRElement>& parent) { parent_ = parent; }

  // Start and length in the source text, in UTF-16 code units.
  std::int32_t textInSrcIndex() const { return textInSrcIndex_; }
  void setTextInSrcIndex(std::int32_t index) { textInSrcIndex_ = index; }
  std::int32_t textDataLen() const { return textDataLen_; }
  void setTextDataLen(std::int32_t length) { textDataLen_ = length; }

  // A new element with the same type, text, account id, image, index and
  // length, and with no wall, no children and no parent.
  std::shared_ptr<NRElement> copy() const;

 private:
  std::int32_t type_ = 0;
  std::optional<std::string> text_;
  std::optional<std::string> pelToId_;
  pf::core::ObjectRef image_;
  std::shared_ptr<NRDataWall> wallInfo_;
  std::shared_ptr<NRElementList> childList_;
  std::weak_ptr<NRElement> parent_;
  std::int32_t textInSrcIndex_ = 0;
  std::int32_t textDataLen_ = 0;
};
