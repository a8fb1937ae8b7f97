/*
 * Implements an element whose text can be composed late and whose rarer data lives in a separate
 * block. While the text is pending, slot_ refers to the source, and the index and length give the
 * span; makeText() then puts the string in its place, and textState_ tells which of the two is
 * there. Getters fall back to shared empty objects when the block is absent, and setters avoid
 * making it just to store nothing.
 */
#include "richtext/NRElement.h"

#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "LexerPasses.h"

// What few elements carry. A mention carries its account id and a topic's
// child its parent; the rest (an emoticon's image, a wall topic's wall, a
// topic's children) is rarer still and kept in a part of its own, so that
// the common cases take one small block.
struct NRElement::Extras {
  struct More {
    pf::core::ObjectRef image;
    std::shared_ptr<NRDataWall> wallInfo;
    std::shared_ptr<NRElementList> childList;
  };

  Extras() = default;
  // Duplicates the More block but not what it points to: both elements then refer to the same
  // image, wall and child list.
  Extras(const Extras& other)
      : pelToId(other.pelToId), parent(other.parent), more(other.more ? new More(*other.more) : nullptr) {}
  Extras& operator=(const Extras&) = delete;
  ~Extras() { delete more; }

  More& rest() {
    if (!more) more = new More();
    return *more;
  }

  std::optional<std::string> pelToId;
  std::weak_ptr<NRElement> parent;
  More* more = nullptr;  // owned
};

namespace {

// The getters return references, so their empty answers need objects that outlive the call.
const std::optional<std::string> kNoString;
const pf::core::ObjectRef kNoImage;
const std::shared_ptr<NRDataWall> kNoWall;
const std::shared_ptr<NRElementList> kNoChildren;

}  // namespace

NRElement::NRElement(const NRElement& other)
    : pf::core::Object(other),
      type_(other.type_),
      textInSrcIndex_(other.textInSrcIndex_),
      textDataLen_(other.textDataLen_),
      extras_(other.extras_ ? new Extras(*other.extras_) : nullptr) {
  slot_.text = other.text();
}

NRElement& NRElement::operator=(const NRElement& other) {
  if (this == &other) return *this;
  type_ = other.type_;
  textInSrcIndex_ = other.textInSrcIndex_;
  textDataLen_ = other.textDataLen_;
  // A pending text of this element is replaced without being composed, so the span fields may
  // change before this call.
  setText(other.text());
  // Copied before the old block is deleted, so a failed allocation leaves the element with its old
  // extras.
  Extras* copied = other.extras_ ? new Extras(*other.extras_) : nullptr;
  delete extras_;
  extras_ = copied;
  return *this;
}

NRElement::~NRElement() {
  // Only in the ready state does slot_ hold a string to destroy; before that it holds the source
  // reference.
  if (textState_.load(std::memory_order_relaxed) == kTextReady) std::destroy_at(&slot_.text);
  delete extras_;
}

void NRElement::makeText() const {
  std::uint8_t state = kTextPending;
  // One thread wins the step from pending to making and composes the text; the others wait in the
  // loop below. The release store of kTextReady pairs with their acquire load, so they see the
  // finished string.
  if (textState_.compare_exchange_strong(state, kTextMaking, std::memory_order_acquire)) {
    // Made in a kept buffer, then stored at its exact size.
    thread_local std::string buffer;
    richtext::lexer::composedUtf8(*slot_.source, static_cast<std::size_t>(textInSrcIndex_),
                                  static_cast<std::size_t>(textDataLen_), buffer);
    // Reuses the storage of the source reference, so composing must be over by now.
    new (&slot_.text) std::optional<std::string>(std::in_place, buffer.data(), buffer.size());
    textState_.store(kTextReady, std::memory_order_release);
    return;
  }
  while (textState_.load(std::memory_order_acquire) != kTextReady) std::this_thread::yield();
}

void NRElement::setText(std::optional<std::string> text) {
  if (textState_.load(std::memory_order_acquire) == kTextReady) {
    slot_.text = std::move(text);
    return;
  }
  // No string exists here yet, so one is constructed rather than assigned.
  new (&slot_.text) std::optional<std::string>(std::move(text));
  textState_.store(kTextReady, std::memory_order_release);
}

void NRElement::setTextInSrcIndex(std::int32_t index) {
  // A pending text is still defined by the old span. With index 5 and length 3, setting the index
  // to 9 first composes the text at 5; setTextDataLen() does the same for the length.
  if (textState_.load(std::memory_order_acquire) != kTextReady) makeText();
  textInSrcIndex_ = index;
}

void NRElement::setTextDataLen(std::int32_t length) {
  if (textState_.load(std::memory_order_acquire) != kTextReady) makeText();
  textDataLen_ = length;
}

NRElement::Extras& NRElement::extras() {
  if (!extras_) extras_ = new Extras();
  return *extras_;
}

const std::optional<std::string>& NRElement::pelToId() const { return extras_ ? extras_->pelToId : kNoString; }

void NRElement::setPelToId(std::optional<std::string> id) {
  // Clearing an id that was never set allocates nothing.
  if (!id && !extras_) return;
  extras().pelToId = std::move(id);
}

const pf::core::ObjectRef& NRElement::image() const {
  return extras_ && extras_->more ? extras_->more->image : kNoImage;
}

void NRElement::setImage(pf::core::ObjectRef image) {
  if (!image && !(extras_ && extras_->more)) return;
  extras().rest().image = std::move(image);
}

const std::shared_ptr<NRDataWall>& NRElement::wallInfo() const {
  return extras_ && extras_->more ? extras_->more->wallInfo : kNoWall;
}

void NRElement::setWallInfo(std::shared_ptr<NRDataWall> wall) {
  if (!wall && !(extras_ && extras_->more)) return;
  extras().rest().wallInfo = std::move(wall);
}

const std::shared_ptr<NRElementList>& NRElement::childList() const {
  return extras_ && extras_->more ? extras_->more->childList : kNoChildren;
}

void NRElement::addChildItem(std::shared_ptr<NRElement> child) {
  if (!child) return;
  auto& list = extras().rest().childList;
  if (!list) list = std::make_shared<NRElementList>();
  list->push_back(std::move(child));
}

void NRElement::deleteAllChildItem() {
  if (!extras_ || !extras_->more || !extras_->more->childList) return;
  // Empties the list for other holders too; reset() alone would only drop this element's
  // reference.
  extras_->more->childList->clear();
  extras_->more->childList.reset();
}

// The link is weak, so parent and child do not keep each other alive; the result is null once the
// parent is gone.
std::shared_ptr<NRElement> NRElement::parent() const { return extras_ ? extras_->parent.lock() : nullptr; }

void NRElement::setParent(const std::shared_ptr<NRElement>& parent) {
  if (!parent && !extras_) return;
  extras().parent = parent;
}

// Takes less than the copy constructor: wall, parent and children are not carried over, and the
// image is shared.
std::shared_ptr<NRElement> NRElement::copy() const {
  auto e = std::make_shared<NRElement>();
  e->type_ = type_;
  e->slot_.text = text();
  e->textInSrcIndex_ = textInSrcIndex_;
  e->textDataLen_ = textDataLen_;
  if (extras_) {
    e->setPelToId(extras_->pelToId);
    if (extras_->more) e->setImage(extras_->more->image);
  }
  return e;
}
