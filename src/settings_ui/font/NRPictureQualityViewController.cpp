/*
 * Lets the user choose one of three upload picture qualities from a table and saves the choice as
 * soon as a row is tapped. create reads the stored choice into currentIndex_, which decides the
 * check mark from then on. A tap updates that index, redraws the table and only then writes
 * through NRConfig; a failed write is told to the user.
 */
#include "settings_ui/NRPictureQualityViewController.h"

#include "SettingNotKept.h"

#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

namespace {

std::string localizedInPictureQualityViewController(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }
// The position in both lists is the row and also the stored value, so reordering them would change
// what saved settings mean.
constexpr const char* kNames[] = {"setting_pic_quality_auto", "setting_pic_quality_high", "setting_pic_quality_middle"};
constexpr const char* kComments[] = {"setting_pic_quality_auto_comment", "setting_pic_quality_high_comment",
                                     "setting_pic_quality_middle_comment"};

}  // namespace

// The stored choice is read here, once, so a change made elsewhere does not show on a page already
// created.
std::shared_ptr<NRPictureQualityViewController> NRPictureQualityViewController::create() {
  auto page = std::make_shared<NRPictureQualityViewController>();
  page->setTitle(localizedInPictureQualityViewController("setting_upload_image_quality_title"));
  page->currentIndex_ = storedQuality();
  return page;
}

NRPictureQualityViewController::NRPictureQualityViewController() = default;

NRPictureQualityViewController::~NRPictureQualityViewController() {
  if (tableView_) {
    tableView_->setDataSource({});
    tableView_->setDelegate({});
  }
}

// A missing value or one outside 0 to 2 becomes 0, the automatic choice: a stored 7 reads as 0, a
// stored 2 stays 2.
int NRPictureQualityViewController::storedQuality() {
  const auto value = NRConfig::valueForSettingKey(kQualityKey, true);
  const auto q = value.isNull() ? 0 : value.toInt64();
  return q >= 0 && q <= 2 ? static_cast<int>(q) : 0;
}

void NRPictureQualityViewController::viewDidLoad() {
  // The width is fixed at 540 and only the height follows the view, starting 10 less: a view 620
  // high gives a table of 610.
  tableView_ = std::make_shared<pf::ui::TableView>(Rect(0, 0, 540, view()->bounds().size.height - 10),
                                                   pf::ui::TableViewStyle::Grouped);
  tableView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  auto self = std::static_pointer_cast<NRPictureQualityViewController>(shared_from_this());
  tableView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
  view()->addSubview(tableView_);
}

long NRPictureQualityViewController::numberOfRowsInSection(pf::ui::TableView&, long) { return 3; }

std::shared_ptr<pf::ui::TableViewCell> NRPictureQualityViewController::cellForRowAtIndexPath(
    pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier("kNormalCellId");
  if (!cell) {
    cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Default, "kNormalCellId");
    cell->setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
    auto comment = std::make_shared<pf::ui::Label>(Rect(100, 2, 200, 40));
    // The label is added once per cell; the tag lets a reused cell find it and change its text.
    comment->setTag(kCommentTag);
    comment->setBackgroundColor(pf::gfx::Color::clear());
    comment->setFont(pf::gfx::Font::systemFont(14));
    comment->setTextColor(pf::gfx::Color::rgb255(120, 128, 140));
    cell->contentView()->addSubview(comment);
  }
  // Keeps the index into both text lists in range; an unexpected row gets the first texts.
  const long row = indexPath.row >= 0 && indexPath.row < 3 ? indexPath.row : 0;
  cell->textLabel()->setText(localizedInPictureQualityViewController(kNames[row]));
  if (auto comment = std::dynamic_pointer_cast<pf::ui::Label>(cell->contentView()->viewWithTag(kCommentTag)))
    comment->setText(localizedInPictureQualityViewController(kComments[row]));
  cell->setAccessoryView(indexPath.row == currentIndex_
                             ? std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed(kCheckImage))
                             : nullptr);
  return cell;
}

void NRPictureQualityViewController::didSelectRowAtIndexPath(pf::ui::TableView& tableView,
                                                             const pf::ui::IndexPath& indexPath) {
  // Tapping the row already chosen stops here, so it causes no write.
  if (indexPath.row < 0 || indexPath.row > 2 || indexPath.row == currentIndex_) return;
  // Set before the reload, which draws the check mark from it. The write comes last, and a failed
  // one does not move the mark back.
  currentIndex_ = indexPath.row;
  tableView.reloadData();
  pictureQualityDidChanged(currentIndex_);
}

// The error is read right after the failed write, so that it belongs to this one. The text key is
// also noted by tellSettingNotKept, which allows a later "now kept" tip.
void NRPictureQualityViewController::pictureQualityDidChanged(long index) {
  if (index < 0 || index > 2) return;
  // The choice holds for this run either way; one the settings file did
  // not keep is said at once.
  if (!NRConfig::setValueForSettingKey(kQualityKey, true, pf::core::Value(static_cast<std::int64_t>(index))))
    settings_ui::tellSettingNotKept("setting_pic_quality_save_fail", NRConfig::lastSaveError());
}
