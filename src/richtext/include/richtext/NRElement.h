#pragma once
// One typed piece of lexed message text. Positions count UTF-16 code units of
// the source text; texts are UTF-8.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pf/core/Object.h"

class NRDataWall;
class NRElement;
using NRElementList = std::vector<std::shared_ptr<NRElement>>;

namespace richtext::lexer {
struct ElementAccess;
}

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
  // Copies type, text, account id, image, wall, children, parent, index and
  // length.
  NRElement(const NRElement& other);
  NRElement& operator=(const NRElement& other);
  ~NRElement() override;

  std::int32_t type() const { return type_; }
  void setType(std::int32_t type) { type_ = type; }

  // What is shown; absent until set. Safe to read from several threads.
  const std::optional<std::string>& text() const {
    if (textState_.load(std::memory_order_acquire) != kTextReady) makeText();
    return slot_.text;
  }
  void setText(std::optional<std::string> text);

  // Account id of a resolved mention, exactly as written after the '@'.
  const std::optional<std::string>& pelToId() const;
  void setPelToId(std::optional<std::string> id);

  // An image a later consumer may attach; the lexer leaves it empty.
  const pf::core::ObjectRef& image() const;
  void setImage(pf::core::ObjectRef image);

  // The wall record of a wall topic.
  const std::shared_ptr<NRDataWall>& wallInfo() const;
  void setWallInfo(std::shared_ptr<NRDataWall> wall);

  // Children of a topic or wall topic; null until the first child is added.
  const std::shared_ptr<NRElementList>& childList() const;
  // Appends a child (a null child is ignored), creating the list on first use.
  void addChildItem(std::shared_ptr<NRElement> child);
  // Empties the child list and drops it: childList() is null afterwards.
  void deleteAllChildItem();

  // The topic that holds this element as a child; null at the top level. Not
  // retained.
  std::shared_ptr<NRElement> parent() const;
  void setParent(const std::shared_ptr<NRElement>& parent);

  // Start and length in the source text, in UTF-16 code units.
  std::int32_t textInSrcIndex() const { return textInSrcIndex_; }
  void setTextInSrcIndex(std::int32_t index);
  std::int32_t textDataLen() const { return textDataLen_; }
  void setTextDataLen(std::int32_t length);

  // A new element with the same type, text, account id, image, index and
  // length, and with no wall, no children and no parent.
  std::shared_ptr<NRElement> copy() const;

 private:
  friend struct richtext::lexer::ElementAccess;
  // What few elements carry; allocated on first use.
  struct Extras;

  static constexpr std::uint8_t kTextReady = 0;    // slot_ holds the text
  static constexpr std::uint8_t kTextPending = 1;  // slot_ holds the source, the text made on first read
  static constexpr std::uint8_t kTextMaking = 2;   // another reader is making it

  // Turns a pending text into a stored one (any reader may do it, once).
  void makeText() const;
  Extras& extras();

  std::int32_t type_ = 0;
  std::int32_t textInSrcIndex_ = 0;
  std::int32_t textDataLen_ = 0;
  mutable std::atomic<std::uint8_t> textState_{kTextReady};
  // The text once made (textState_ ready), or before that the lexed text it
  // is cut from (the composed characters over this element's index and
  // length; owned by whatever owns this element).
  union TextSlot {
    TextSlot() : text() {}
    ~TextSlot() {}
    std::optional<std::string> text;
    const std::u16string_view* source;
  };
  mutable TextSlot slot_;
  Extras* extras_ = nullptr;  // owned
};
