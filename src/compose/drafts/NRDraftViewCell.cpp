/*
 * Draws one row of the draft list: date, type badge and content on the first line, and for some
 * drafts a second line below. Marks for a picture and a location stand at the right edge and
 * shorten the text beside them. build creates the subviews once; layoutSubviewsWithDraftType then
 * fills and places them for a draft and has to reset everything an earlier draft may have left,
 * since cells are reused. layoutSubviews repeats that work with the stored draft whenever the size
 * changes.
 */
#include "compose/NRDraftViewCell.h"

#include <cmath>

#include "ComposeSupport.h"
#include "logic/NRDraftManager.h"
#include "foundation/DraftRecord.h"
#include "foundation/NRUtils.h"
#include "pf/gfx/Font.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"

using pf::gfx::Rect;

namespace {
constexpr std::uint32_t kBadgeColour = 0x87A7D0;
constexpr std::uint32_t kRelHighlightColour = 0x94B0D3;
constexpr std::uint32_t kDateColour = 0x73869E;
}  // namespace

std::shared_ptr<NRDraftViewCell> NRDraftViewCell::initWithDraftType(std::shared_ptr<NRDraftType> draft,
                                                                    const std::string& reuseIdentifier) {
  auto cell = std::make_shared<NRDraftViewCell>(reuseIdentifier);
  cell->build();
  cell->draftType_ = std::move(draft);
  return cell;
}

NRDraftViewCell::NRDraftViewCell(const std::string& reuseIdentifier)
    : pf::ui::TableViewCell(pf::ui::TableViewCellStyle::Value1, reuseIdentifier) {}
NRDraftViewCell::~NRDraftViewCell() = default;

// Types 1, 2 and 4 refer to another post, whose author and text go on the second line.
bool NRDraftViewCell::isNeedRelContent(const NRDraftType& d) {
  return d.postType() == 4 || d.postType() == 2 || d.postType() == 1;
}

// The condition must stay the same as the one for the second line in layoutSubviewsWithDraftType,
// or that line would be cut off or leave a gap.
double NRDraftViewCell::cellHeight(const NRDraftType& d) {
  return isNeedRelContent(d) || NRDraftManager::heldBack(d) ? kHeightWithRel : kHeight;
}

std::string NRDraftViewCell::postTypeDesc(const NRDraftType& d) {
  switch (d.postType()) {
    case 0:
      // Type 0 covers two cases: it needs both a non-zero wqId and a wqName for the group label,
      // and otherwise reads the same as type 5.
      if (d.wqId() != 0 && d.wqName()) return compose::localized("draft_posttype_microgroup");
      return compose::localized("draft_posttype_broadcast");
    case 5:
      return compose::localized("draft_posttype_broadcast");
    case 1:
      return compose::localized("draft_posttype_converse");
    case 2:
      return compose::localized("draft_posttype_rebroadCast");
    case 4:
      return compose::localized("draft_posttype_comment");
    default:
      // An unknown type leaves the badge without text.
      return {};
  }
}

void NRDraftViewCell::build() {
  postTypeLabel_ = std::make_shared<pf::ui::Label>();
  postTypeLabel_->setBackgroundColor(pf::gfx::Color::clear());
  postTypeLabel_->setTextColor(pf::gfx::Color::white());
  postTypeLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  postTypeLabel_->layer()->setMasksToBounds(true);
  postTypeLabel_->layer()->setCornerRadius(3);
  // The colour sits on the layer, with the label's own background clear, so that it follows the
  // rounded corners.
  postTypeLabel_->layer()->setBackgroundColor(compose::rgb(kBadgeColour));
  addSubview(postTypeLabel_);

  picMsgMarkView_ = std::make_shared<pf::ui::ImageView>(compose::image("draft_pic_mark.png"));
  addSubview(picMsgMarkView_);
  locationMsgMarkView_ = std::make_shared<pf::ui::ImageView>(compose::image("draft_location_mark.png"));
  addSubview(locationMsgMarkView_);

  contentLabel_ = std::make_shared<pf::ui::Label>();
  contentLabel_->setBackgroundColor(pf::gfx::Color::clear());
  contentLabel_->setHighlightedTextColor(pf::gfx::Color::white());
  addSubview(contentLabel_);

  relContentLabel_ = std::make_shared<pf::ui::Label>();
  relContentLabel_->setBackgroundColor(pf::gfx::Color::clear());
  relContentLabel_->setTextColor(pf::gfx::Color::gray());
  relContentLabel_->setFont(pf::gfx::Font::systemFont(16));
  relContentLabel_->setHighlightedTextColor(compose::rgb(kRelHighlightColour));
  addSubview(relContentLabel_);

  dateLabel_ = std::make_shared<pf::ui::Label>();
  dateLabel_->setTextColor(compose::rgb(kDateColour));
  dateLabel_->setBackgroundColor(pf::gfx::Color::clear());
  dateLabel_->setHighlightedTextColor(pf::gfx::Color::white());
  addSubview(dateLabel_);
}

void NRDraftViewCell::layoutSubviews() {
  pf::ui::TableViewCell::layoutSubviews();
  // A layout pass may come before a draft is set; there is nothing to place then.
  if (draftType_) layoutSubviewsWithDraftType(draftType_);
}

void NRDraftViewCell::layoutSubviewsWithDraftType(std::shared_ptr<NRDraftType> draft) {
  // The parameter is a copy, so layoutSubviews can pass draftType_ itself and have it moved back.
  draftType_ = std::move(draft);
  if (!draftType_) return;
  const NRDraftType& d = *draftType_;
  // The labels are subviews of the cell, not of its content view, so the content view's offset X
  // is added to each position by hand.
  const Rect area = contentView() ? contentView()->frame() : frame();
  const double X = area.origin.x;
  const double W = area.size.width;
  // Right edge for text and marks, 10 in from the area's end: X = 0 and W = 320 give 310.
  const double R = X + W - 10;

  postTypeLabel_->setFrame(Rect(X + 95, 10, 45, 25));
  postTypeLabel_->setText(postTypeDesc(d));

  // A is the width the marks take from the first line, B the width taken from the second.
  double A = 0;
  const auto locSize = locationMsgMarkView_->image() ? locationMsgMarkView_->image()->size() : pf::gfx::Size{};
  if (d.gpsInfo()) {
    locationMsgMarkView_->setFrame(Rect(R - locSize.width, (25 - locSize.height) * 0.5 + 10, locSize.width, locSize.height));
    locationMsgMarkView_->setHidden(false);
    A = locSize.width;
  } else {
    locationMsgMarkView_->setHidden(true);
  }

  double B = 0;
  const auto picSize = picMsgMarkView_->image() ? picMsgMarkView_->image()->size() : pf::gfx::Size{};
  // Hidden first, because a reused cell may still show the mark of another draft.
  picMsgMarkView_->setHidden(true);
  // There is one picture mark for two uses. An image in the related post wins and puts the mark on
  // the second line; the draft's own image puts it on the first.
  if (d.relMsgHasImage()) {
    picMsgMarkView_->setFrame(Rect(R - picSize.width, (25 - picSize.height) * 0.5 + 35, picSize.width, picSize.height));
    picMsgMarkView_->setHidden(false);
    B = picSize.width;
  } else if (d.image()) {
    // With a location mark the picture goes to its left, 12 apart. For R = 310, a location width
    // of 12 and a picture width of 14, A is 38: the picture spans 272 to 286 and the location
    // starts at 298.
    A = A > 0 ? A + picSize.width + 12 : picSize.width;
    picMsgMarkView_->setFrame(Rect(R - A, (25 - picSize.height) * 0.5 + 10, picSize.width, picSize.height));
    picMsgMarkView_->setHidden(false);
  }

  // The text ends at R - A, where the leftmost mark begins: W = 320 and A = 38 give a width of
  // 127, from 145 to 272.
  contentLabel_->setFrame(Rect(X + 145, 10, W - 155 - A, 25));
  contentLabel_->setText(d.content().value_or(""));

  // A draft held back until the service says whether its post went out
  // says so on its second line.
  const bool held = NRDraftManager::heldBack(d);
  if (isNeedRelContent(d) || held) {
    std::string second = held ? compose::localized("str_draft_checking_sent") : std::string();
    // A held draft of type 1, 2 or 4 shows the notice, two spaces, then "name:text"; a held draft
    // of another type shows the notice alone.
    if (isNeedRelContent(d))
      second += (held ? "  " : "") + d.relAccountNickName().value_or("") + ":" + d.relContent().value_or("");
    relContentLabel_->setFrame(Rect(X + 95, contentLabel_->frame().maxY(), W - 105 - B, 25));
    relContentLabel_->setText(second);
    relContentLabel_->setHidden(false);
  } else {
    // Clears what a reused cell showed for an earlier draft.
    relContentLabel_->setText("");
    relContentLabel_->setHidden(true);
  }

  dateLabel_->setFrame(Rect(X + 10, 10, 85, 25));
  // The time is rounded down to a whole number before the cast, so 1000.9 becomes 1000.
  dateLabel_->setText(NRUtils::buildMsgTime(static_cast<std::int32_t>(std::floor(d.saveDateDouble())), false));
}

// Passes the selection on to the text labels, which then use the highlight colours set in build.
// The badge keeps its look.
void NRDraftViewCell::setSelected(bool selected, bool animated) {
  relContentLabel_->setHighlighted(selected);
  contentLabel_->setHighlighted(selected);
  dateLabel_->setHighlighted(selected);
  pf::ui::TableViewCell::setSelected(selected, animated);
}
