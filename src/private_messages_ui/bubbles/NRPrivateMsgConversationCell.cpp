/*
 * Lays out one row of a private conversation: the content view with its bubble, and a check mark
 * for selecting rows in edit mode. Own messages sit at the right edge and move left while editing
 * to keep clear of the row's edge; other messages stay put. buildSubView replaces the content but
 * keeps the check mark and edit state, so both must be applied again to the new content. The check
 * mark is created on first need by either setChecked or setEditing.
 */
#include "private_messages_ui/NRPrivateMsgConversationCell.h"

#include "PmUiSupport.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/ui/ImageView.h"
#include "private_messages_ui/NRPrivateMsgConversationContent.h"
#include "richtext/NRMsgDetailedCellLayout.h"

using pf::gfx::Rect;

NRPrivateMsgConversationCell::~NRPrivateMsgConversationCell() = default;

std::shared_ptr<NRPrivateMsgConversationCell> NRPrivateMsgConversationCell::initWithStyle(
    int style, const std::string& reuseIdentifier, const LayoutRef& layout,
    const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
  auto cell = BaseTimelineCell::initWithStyle<NRPrivateMsgConversationCell>(style, reuseIdentifier, layout, delegate);
  if (layout) {
    // Only the position and height come from the layout. The width is fixed at kWidth, which
    // buildSubView also uses to align own messages.
    const Rect r = layout->cellRect();
    cell->setFrame(Rect(r.origin.x, r.origin.y, kWidth, r.size.height));
  }
  return cell;
}

std::shared_ptr<NRPrivateMsgConversationContent> NRPrivateMsgConversationCell::conversationContent() const {
  return std::dynamic_pointer_cast<NRPrivateMsgConversationContent>(contentView_);
}

// Box 2 holds the user's own messages; without a record the row counts as not own.
bool NRPrivateMsgConversationCell::isOwn() const {
  auto record = privateRecord();
  return record && record->msgBox() == 2;
}

BaseTimelineCell::OptText NRPrivateMsgConversationCell::imageThumbnailUrl() const {
  auto content = conversationContent();
  // A picture being sent shows its local file; nothing to download.
  if (content && content->isLocalPicture()) return std::nullopt;
  return NRPrivateMsgContactsCell::imageThumbnailUrl();
}

void NRPrivateMsgConversationCell::buildSubView() {
  if (contentView_) contentView_->removeFromSuperview();
  contentView_.reset();
  if (!contentLayout_) return;
  auto content = std::make_shared<NRPrivateMsgConversationContent>();
  // Set before the layout goes in, because the content reads its delegate once when it builds the
  // body view.
  content->setDelegate(delegate());
  content->initWithLayout(contentLayout_);
  if (isOwn()) {
    Rect f = content->frame();
    // Moves the content right by the unused width: content 200 wide in a cell of 320 moves by 120.
    // In edit mode kEditShift is taken off again, so that the later move back in setEditing ends
    // at the right edge.
    f.origin.x += kWidth - f.size.width;
    if (editingMode_) f.origin.x -= kEditShift;
    content->setFrame(f);
  }
  // New content starts with its re-send buttons enabled, so the current edit state is passed on to
  // it.
  content->setEditing(editingMode_, false);
  setMessageContentView(content);
  contentView()->addSubview(content);
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
  setBgView();
  // Only the bubble shows on the page's ground.
  if (!checked_) setBackgroundColor(pf::gfx::Color::clear());
  contentView()->setBackgroundColor(pf::gfx::Color::clear());
  // The check mark survives a rebuild and has to be raised above the content just added.
  if (checkView_) bringSubviewToFront(checkView_);
}

void NRPrivateMsgConversationCell::setChecked(bool checked) {
  checked_ = checked;
  if (!checkView_) {
    // With no check mark yet there is nothing to clear, so unchecking does not create one.
    if (!checked) return;
    checkView_ = std::make_shared<pf::ui::ImageView>(pmui::image(kCheckDefault));
    checkView_->setAlpha(0);
    addSubview(checkView_);  // the cell's own: the content steps aside while editing
  }
  checkView_->setImage(pmui::image(checked ? kCheckPressed : kCheckDefault));
  setBackgroundColor(checked ? pf::gfx::Color::rgba(0, 0, 0, 0.06) : pf::gfx::Color::clear());
  // Outside edit mode the mark keeps its image but stays invisible.
  if (!editingMode_) checkView_->setAlpha(0);
}

// The swipe of the conversation list has no meaning here. The check mark
// stays at half the cell's height: a cell taken over by a row of another
// height (a reload, a scroll) gets its new height after its edit state was
// set.
void NRPrivateMsgConversationCell::layoutSubviews() {
  BaseTimelineCell::layoutSubviews();
  if (!checkView_) return;
  const double middle = bounds().size.height / 2;
  const auto centre = checkView_->center();
  if (centre.y != middle) checkView_->setCenter({centre.x, middle});
}

void NRPrivateMsgConversationCell::setEditing(bool editing, bool animated) {
  // The shift of own content is relative, so handling the same state twice would move it twice.
  if (editing == editingMode_) return;
  BaseTimelineCell::setEditing(editing, animated);
  editingMode_ = editing;
  auto content = conversationContent();
  if (content) content->setEditing(editing, animated);
  const double h = frame().size.height;
  if (!checkView_) {
    checkView_ = std::make_shared<pf::ui::ImageView>(pmui::image(kCheckDefault));
    checkView_->setAlpha(0);
    addSubview(checkView_);  // the cell's own: the content steps aside while editing
  }
  const double w = checkView_->frame().size.width;
  auto check = checkView_;
  std::function<void()> moveCheck;
  if (editing) {
    // The mark starts just outside the left edge: at width 20 its centre is at -10, and moveCheck
    // brings it to 25, leaving a gap of 15.
    checkView_->setCenter({-w / 2, h / 2});
    checkView_->setImage(pmui::image(checked_ ? kCheckPressed : kCheckDefault));
    moveCheck = [check, w, h] {
      check->setCenter({w / 2 + 15, h / 2});
      check->setAlpha(1);
    };
  } else {
    // Leaving edit mode drops the selection together with its tint.
    checked_ = false;
    setBackgroundColor(pf::gfx::Color::clear());
    // The closures hold their own reference to the mark, so an animation does not depend on the
    // cell's member.
    moveCheck = [check, w, h] {
      check->setCenter({-w / 2, h / 2});
      check->setAlpha(0);
    };
  }
  const unsigned options = pf::ui::kAnimationOptionCurveEaseInOut | pf::ui::kAnimationOptionBeginFromCurrentState;
  if (animated)
    pf::ui::View::animateWithDuration(kEditDuration, 0, options, moveCheck);
  else
    moveCheck();
  if (content && isOwn()) {
    const double dx = editing ? -kEditShift : kEditShift;
    pf::ui::View::animateWithDuration(kEditDuration, 0, options, [content, dx] {
      Rect f = content->frame();
      f.origin.x += dx;
      content->setFrame(f);
    });
  }
}
