/*
 * Draws the map's toolbar, with two segment buttons and a filter button, and runs the pop-up list
 * that picks the filter. The selected segment, annotationType_, steers the rest: 0 stands for
 * messages with two filter rows, 1 for users with three gender rows. Each segment remembers its
 * own filter, and the filter button's title follows the one in force. Taps on a segment or row
 * update the bar first and then tell the delegate, and only when the choice really changes. The
 * list needs a host view, so it is opened from outside through
 * presentGenderSelectionModalViewInView.
 */
#include "map_ui/NRMapToolbar.h"

#include "map_ui/NRMapToolbarDelegate.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Button.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/TableViewCell.h"

using pf::gfx::Color;
using pf::gfx::Rect;

NRMapToolbarDelegate::~NRMapToolbarDelegate() = default;

namespace {

using pf::core::localized;

std::shared_ptr<const pf::gfx::Image> named(const char* name) { return pf::gfx::imageNamed(name); }

// The left and top values mark the edge parts that keep their size when the picture is stretched.
// A missing picture gives null, which is passed on to the image view.
std::shared_ptr<const pf::gfx::Image> stretched(const char* name, int left, int top) {
  auto image = pf::gfx::imageNamed(name);
  return image ? image->stretchableImage(left, top) : nullptr;
}

// A row's picture: the base picture with the row's text drawn on it.
std::shared_ptr<const pf::gfx::Image> textOnPicture(const char* base, const std::string& text, Rect textRect, Color colour) {
  auto ctx = pf::gfx::BitmapContext::create(90, 40);
  // Without the base picture the text is still drawn, on an otherwise empty canvas of the same
  // size.
  if (auto image = pf::gfx::imageNamed(base)) ctx->drawImage(*image, Rect(0, 0, 90, 40));
  auto font = pf::gfx::Font::systemFont(18);
  const auto size = pf::gfx::sizeWithFont(text, *font);
  // The text rect is that of a flipped context: its centre line is the picture's.
  const double y = textRect.origin.y + textRect.size.height / 2 + (40 - textRect.size.height) / 2 + 12 - size.height / 2;
  // With the rects used here (y -12, height 40) the sum is -12 + 20 + 0 + 12 = 20, less half the
  // text height. Text 22 high thus starts at 9 and is centred in the 40-high picture. The extra 8
  // puts the text at x 16 for a rect starting at 8, and at 22 for one starting at 14.
  pf::gfx::drawText(*ctx, text, pf::gfx::Point{textRect.origin.x + 8, y}, *font, colour);
  return ctx->snapshot();
}

}  // namespace

// Bars must be made here and not with the constructor alone: buildSubViews calls shared_from_this,
// which works only once a shared_ptr owns the object.
std::shared_ptr<NRMapToolbar> NRMapToolbar::initWithFrame(const Rect& frame, std::weak_ptr<NRMapToolbarDelegate> delegate) {
  auto bar = std::make_shared<NRMapToolbar>(frame, std::move(delegate));
  bar->buildSubViews();
  return bar;
}

NRMapToolbar::NRMapToolbar(const Rect& frame, std::weak_ptr<NRMapToolbarDelegate> delegate)
    : pf::ui::View(frame), delegate_(std::move(delegate)) {}

NRMapToolbar::~NRMapToolbar() = default;

void NRMapToolbar::buildSubViews() {
  setClipsToBounds(true);
  setOpaque(false);
  backgroundView_ = std::make_shared<pf::ui::ImageView>(stretched("pelto_map_toolbar_bg.png", 35, 28));
  backgroundView_->setFrame(bounds());
  addSubview(backgroundView_);
  // The bar owns its buttons, so a strong pointer in their actions would form a cycle and keep the
  // bar alive for good.
  std::weak_ptr<NRMapToolbar> weak = std::static_pointer_cast<NRMapToolbar>(shared_from_this());
  auto segment = [&](Rect frame, long tag, double inset, const char* title, const char* normal, const char* pressed) {
    auto b = std::make_shared<pf::ui::Button>(frame);
    b->setTag(tag);
    b->setTitleEdgeInsets({0, inset, 0, 0});
    b->setTitle(localized(title), pf::ui::kControlStateNormal);
    b->setTitleColor(Color::rgba(0, 0, 0, 1), pf::ui::kControlStateNormal);
    b->setBackgroundImage(named(normal), pf::ui::kControlStateNormal);
    b->setBackgroundImage(named(pressed), pf::ui::kControlStateHighlighted);
    b->addTarget(std::weak_ptr<const void>(owner_), [weak, tag](pf::ui::Control&, const pf::ui::Event*) {
      if (auto bar = weak.lock()) bar->segmentChanged(tag);
    }, pf::ui::kControlEventTouchUpInside);
    addSubview(b);
    return b;
  };
  aroundUserButton_ = segment(Rect(7, 3, 121, 48), kUsersTag, 10, "str_around_user",
                              "pelto_map_toolbar_segment_left_default.png", "pelto_map_toolbar_segment_left_pressed.png");
  // The first segment ends at 7 + 121 = 128, exactly where this one starts, so the two pictures
  // join without a gap. This one ends at 249, leaving 6 before the filter button at 255.
  aroundTweetButton_ = segment(Rect(128, 3, 121, 48), kMessagesTag, -5, "str_around_tweet",
                               "pelto_map_toolbar_segment_right_default.png", "pelto_map_toolbar_segment_right_pressed.png");
  filterButton_ = std::make_shared<pf::ui::Button>(Rect(255, 3, 78, 48));
  filterButton_->setContentHorizontalAlignment(pf::ui::ControlContentHorizontalAlignment::Left);
  filterButton_->setTitleEdgeInsets({0, 14, 0, 10});
  filterButton_->setTitle(localized("str_all"), pf::ui::kControlStateNormal);
  filterButton_->setTitleColor(Color::rgba(0, 0, 0, 1), pf::ui::kControlStateNormal);
  filterButton_->setBackgroundImage(named("pelto_map_toolbar_bt_droplist_default.png"), pf::ui::kControlStateNormal);
  filterButton_->setBackgroundImage(named("pelto_map_toolbar_bt_droplist_pressed.png"), pf::ui::kControlStateHighlighted);
  filterButton_->addTarget(std::weak_ptr<const void>(owner_), [weak](pf::ui::Control&, const pf::ui::Event*) {
    auto bar = weak.lock();
    if (!bar) return;
    // The bar doesn't open the list itself, as it has no host view at hand; it only reports the
    // tap.
    if (auto d = bar->delegate_.lock()) d->filterBtnClicked();
  }, pf::ui::kControlEventTouchUpInside);
  addSubview(filterButton_);
}

// Shows a segment as selected by using its pressed picture as the normal one, then restores that
// segment's remembered filter title. The delegate isn't told, so code outside can set the segment
// without getting a callback. A type other than 0 or 1 is stored but leaves the buttons unchanged,
// and the list then has no rows.
void NRMapToolbar::selectSegmentWithType(int type) {
  annotationType_ = type;
  if (type == 1) {
    aroundUserButton_->setBackgroundImage(named("pelto_map_toolbar_segment_left_pressed.png"), pf::ui::kControlStateNormal);
    aroundTweetButton_->setBackgroundImage(named("pelto_map_toolbar_segment_right_default.png"), pf::ui::kControlStateNormal);
    setToolbarGenderFilter(genderType_);
  } else if (type == 0) {
    aroundTweetButton_->setBackgroundImage(named("pelto_map_toolbar_segment_right_pressed.png"), pf::ui::kControlStateNormal);
    aroundUserButton_->setBackgroundImage(named("pelto_map_toolbar_segment_left_default.png"), pf::ui::kControlStateNormal);
    setToolbarTweetFilter(tweetType_);
  }
}

// Turns a tap into a type and drops unknown tags and taps on the segment already selected. With
// type 0 active, kUsersTag gives 1: the bar switches first, so the delegate finds the new state
// when it is called.
void NRMapToolbar::segmentChanged(long tag) {
  const int type = tag == kUsersTag ? 1 : tag == kMessagesTag ? 0 : -1;
  if (type < 0 || type == annotationType_) return;
  selectSegmentWithType(type);
  if (auto d = delegate_.lock()) d->annotationTypeChanged(type);
}

// Every value other than 1 counts as "all" and is stored as 0, so tweetType_ is only ever set to 0
// or 1 here.
void NRMapToolbar::setToolbarTweetFilter(int filter) {
  filterButton_->setTitle(localized(filter == 1 ? "str_pic" : "str_all"), pf::ui::kControlStateNormal);
  tweetType_ = filter == 1 ? 1 : 0;
}

// 2 is female and 1 is male; anything else is stored as 0 and shown as "all". The same numbers are
// the row indexes of the gender list.
void NRMapToolbar::setToolbarGenderFilter(int gender) {
  filterButton_->setTitle(localized(gender == 2 ? "female" : gender == 1 ? "male" : "str_all"), pf::ui::kControlStateNormal);
  genderType_ = gender == 2 ? 2 : gender == 1 ? 1 : 0;
}

// Built once and kept for later openings. The rows come from this object as data source, so their
// content follows annotationType_ each time the list is reloaded.
void NRMapToolbar::buildModalView() {
  modalView_ = std::make_shared<pf::ui::View>(Rect(275, 50, 104, 143));
  modalView_->setClipsToBounds(true);
  modalView_->setOpaque(false);
  auto bg = std::make_shared<pf::ui::ImageView>(stretched("pelto_map_toolbar_select_sex_bg.png", 50, 20));
  bg->setFrame(modalView_->bounds());
  // The background shrinks with the view when only two rows are shown. The list keeps its height
  // of 120 and is cut off by the clipping instead.
  bg->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  modalView_->addSubview(bg);
  list_ = std::make_shared<pf::ui::TableView>(Rect(7, 16, 90, 120), pf::ui::TableViewStyle::Plain);
  list_->setTag(kListTag);
  auto self = std::static_pointer_cast<NRMapToolbar>(shared_from_this());
  list_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
  list_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  list_->setSeparatorColor(Color::rgba(0, 0, 0, 0));
  list_->setBackgroundColor(std::nullopt);
  list_->setOpaque(false);
  modalView_->addSubview(list_);
}

// Opens the list in the given view; a null view does nothing. The mask and the list are created on
// first use and then reused, so everything that depends on the current segment is set again on
// each opening.
void NRMapToolbar::presentGenderSelectionModalViewInView(const std::shared_ptr<pf::ui::View>& view) {
  if (!view) return;
  if (!maskView_) {
    maskView_ = std::make_shared<pf::ui::View>(view->bounds());
    maskView_->setOpaque(false);
    auto tap = std::make_shared<pf::ui::TapGestureRecognizer>();
    std::weak_ptr<NRMapToolbar> weak = std::static_pointer_cast<NRMapToolbar>(shared_from_this());
    tap->addTarget(std::weak_ptr<const void>(owner_), [weak](pf::ui::GestureRecognizer& g) {
      if (g.state() != pf::ui::GestureState::Ended) return;
      if (auto bar = weak.lock()) bar->dismissGenderSelectionModalView();
    });
    maskView_->addGestureRecognizer(tap);
  }
  // The mask is added before the list and so lies beneath it: taps on rows reach the list, and
  // taps anywhere else on the mask close it.
  view->addSubview(maskView_);
  if (!modalView_) buildModalView();
  const Rect f = modalView_->frame();
  // With rows 40 high, two rows need 16 above + 80 + 7 below = 103, and three need 16 + 120 + 7 =
  // 143.
  modalView_->setFrame(Rect(f.origin.x, f.origin.y, 104, annotationType_ == 0 ? 103 : 143));
  // The segment may have changed since the last opening, and with it the number and kind of rows.
  list_->reloadData();
  view->addSubview(modalView_);
}

// The views only leave the page; the members keep them for the next opening. Calling this with
// nothing open is harmless.
void NRMapToolbar::dismissGenderSelectionModalView() {
  if (maskView_) maskView_->removeFromSuperview();
  if (modalView_) modalView_->removeFromSuperview();
}

// The mask takes its size from the view it was first shown in, so it has to follow a turn to keep
// catching taps over the whole page. The list stays at its fixed place.
void NRMapToolbar::willRotateToFitInView(const std::shared_ptr<pf::ui::View>& view) {
  if (maskView_ && view) maskView_->setFrame(view->bounds());
}

long NRMapToolbar::numberOfRowsInSection(pf::ui::TableView&, long) {
  return annotationType_ == 0 ? 2 : annotationType_ == 1 ? 3 : 0;
}

std::optional<double> NRMapToolbar::heightForRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath&) {
  return kRowHeight;
}

std::shared_ptr<pf::ui::TableViewCell> NRMapToolbar::cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                                           const pf::ui::IndexPath& indexPath) {
  if (annotationType_ == 0) {
    // Both message rows use one reuse identifier, so a recycled cell may have shown the other row;
    // its text is therefore set every time.
    auto cell = tableView.dequeueReusableCellWithIdentifier("filterCell");
    if (!cell) cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Default, "filterCell");
    cell->textLabel()->setText(localized(indexPath.row == 1 ? "str_pic" : "str_all"));
    cell->textLabel()->setTextAlignment(pf::gfx::TextAlignment::Center);
    cell->textLabel()->setFont(pf::gfx::Font::systemFont(18));
    cell->textLabel()->setTextColor(Color::rgb255(67, 57, 67));
    cell->textLabel()->setHighlightedTextColor(Color::rgba(1, 1, 1, 1));
    cell->textLabel()->setBackgroundColor(std::nullopt);
    cell->setBackgroundView(nullptr);
    cell->setBackgroundColor(std::nullopt);
    cell->setSelectedBackgroundView(std::make_shared<pf::ui::ImageView>(named("pelto_map_toolbar_select_sex_bt")));
    return cell;
  }
  if (annotationType_ == 1) {
    // Gender cells are made anew and not taken from the reuse queue, because their text is painted
    // into row-specific pictures.
    auto cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Default, "genderCell");
    cell->setFrame(Rect(0, 0, 90, 40));
    static const char* keys[] = {"str_all", "male", "female"};
    static const char* bases[][2] = {
        {"pelto_map_toolbar_select_all_default.png", "pelto_map_toolbar_select_all_pressed.png"},
        {"pelto_map_toolbar_select_male_default.png", "pelto_map_toolbar_select_male_pressed.png"},
        {"pelto_map_toolbar_select_female_default.png", "pelto_map_toolbar_select_female_pressed.png"}};
    // The clamp keeps the index within the three entries of both tables.
    const long row = std::clamp<long>(indexPath.row, 0, 2);
    const Rect textRect = row == 0 ? Rect(8, -12, 80, 40) : Rect(14, -12, 80, 40);
    const Color normal = row == 0 ? Color::rgb255(67, 67, 67) : Color::rgb255(67, 57, 67);
    const std::string text = localized(keys[row]);
    // A painted text can't change colour when highlighted as a label does, so each state has its
    // own picture: dark text for normal, white for selected.
    cell->setBackgroundView(std::make_shared<pf::ui::ImageView>(textOnPicture(bases[row][0], text, textRect, normal)));
    cell->setSelectedBackgroundView(
        std::make_shared<pf::ui::ImageView>(textOnPicture(bases[row][1], text, textRect, Color::rgba(1, 1, 1, 1))));
    cell->setBackgroundColor(std::nullopt);
    return cell;
  }
  return std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Default, "");
}

void NRMapToolbar::didSelectRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath& indexPath) {
  // The list closes on any choice, even when the same value is picked again and nothing else
  // happens.
  dismissGenderSelectionModalView();
  auto d = delegate_.lock();
  if (annotationType_ == 0) {
    const int value = indexPath.row == 1 ? 1 : 0;
    if (value == tweetType_) return;
    setToolbarTweetFilter(value);
    if (d) d->tweetTypeChanged(value);
  } else if (annotationType_ == 1) {
    // Picking row 2 while genderType_ is 0 gives 2: the title becomes "female", the value is
    // stored, and then the delegate receives genderTypeChanged(2).
    const int value = indexPath.row == 2 ? 2 : indexPath.row == 1 ? 1 : 0;
    if (value == genderType_) return;
    setToolbarGenderFilter(value);
    if (d) d->genderTypeChanged(value);
  }
}
