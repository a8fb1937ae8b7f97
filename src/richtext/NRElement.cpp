#include "richtext/NRElement.h"

NRElement::~NRElement() = default;

void NRElement::addChildItem(std::shared_ptr<NRElement> child) {
  if (!child) return;
  if (!childList_) childList_ = std::make_shared<NRElementList>();
  childList_->push_back(std::move(child));
}

void NRElement::deleteAllChildItem() {
  if (childList_) childList_->clear();
  childList_.reset();
}

std::shared_ptr<NRElement> NRElement::copy() const {
  auto e = std::make_shared<NRElement>();
  e->type_ = type_;
  e->text_ = text_;
  e->pelToId_ = pelToId_;
  e->image_ = image_;
  e->textInSrcIndex_ = textInSrcIndex_;
  e->textDataLen_ = textDataLen_;
  return e;
}
