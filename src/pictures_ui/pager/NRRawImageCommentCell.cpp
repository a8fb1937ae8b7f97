/*
 * Builds the row's content view from the cell's layout and clears the backgrounds around it, so
 * that whatever lies behind the list shows through. Without a layout the cell stays empty, its
 * earlier content already taken out.
 */
#include "pictures_ui/NRRawImageCommentCell.h"

#include "pictures_ui/NRRawImageCommentContentView.h"

void NRRawImageCommentCell::buildSubView() {
  if (contentView_) contentView_->removeFromSuperview();
  setMessageContentView(nullptr);
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
  if (!contentLayout_) return;
  auto content = std::make_shared<NRRawImageCommentContentView>();
  content->setDelegate(delegate());
  content->initWithLayout(contentLayout_);
  setMessageContentView(content);
  contentView()->addSubview(content);
  setBgView();
}

void NRRawImageCommentCell::setBgView() {
  if (contentView_) contentView_->setBackgroundColor(std::nullopt);
  setBackgroundColor(std::nullopt);
  contentView()->setBackgroundColor(std::nullopt);
}
