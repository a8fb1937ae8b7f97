/*
 * Offers the pictures of one folder as a scrolling grid and hands the tapped one to the delegate.
 * The constructor collects candidate paths by file extension, loadView keeps those that decode and
 * builds a button for each, and photoTapped decodes the chosen file again. Button tags are indexes
 * into the path list, so the list must keep its order once the grid is built.
 */
#include "settings_ui/NRSkinPhotoPicker.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "foundation/NRImageOps.h"
#include "pf/core/Paths.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImagePickerSource.h"
#include "pf/ui/Label.h"
#include "pf/ui/ScrollView.h"

namespace {

bool isPictureName(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // The character is taken as unsigned because tolower is undefined for negative values other than
  // EOF, which non-ASCII bytes in a name could otherwise produce.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

}  // namespace

std::shared_ptr<NRSkinPhotoPicker> NRSkinPhotoPicker::create() { return std::make_shared<NRSkinPhotoPicker>(); }

NRSkinPhotoPicker::NRSkinPhotoPicker() {
  // The width fits kColumns thumbnails with a gap on both sides of each; the height below fits
  // four rows, and further rows are reached by scrolling.
  const double w = kColumns * kThumbWidth + (kColumns + 1) * kGap;
  setContentSizeForViewInPopover({w, 4 * (kThumbHeight + kGap) + kGap});
  // Using an error code instead of exceptions means a missing or unreadable folder simply gives an
  // empty list, which loadView turns into the empty-library text.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(photoFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && isPictureName(it->path())) paths_.push_back(it->path().string());
  }
  // Directory order is unspecified, so sorting gives the grid a stable order.
  std::sort(paths_.begin(), paths_.end());
}

std::string NRSkinPhotoPicker::photoFolder() {
  // A variable that is set but empty counts as unset and falls through to the home folder.
  if (const char* folder = std::getenv("NR_PHOTO_LIBRARY"); folder && *folder) return folder;
  return pf::core::Paths::home() + "/Pictures";
}

void NRSkinPhotoPicker::loadView() {
  const pf::gfx::Size size = contentSizeForViewInPopover();
  auto scroll = std::make_shared<pf::ui::ScrollView>(pf::gfx::Rect(0, 0, size.width, size.height));
  scroll->setBackgroundColor(pf::gfx::Color::rgb255(242, 242, 242));
  // Only what decodes is offered, as the editor's picture source does: a
  // file that is not a picture, or one too large to open, is left out.
  std::vector<std::string> shown;
  for (const auto& path : paths_) {
    auto picture = pf::gfx::decodeImageFile(path, pf::gfx::localPictureLimits());
    if (!picture) continue;
    // The index counts accepted pictures, not files, so a skipped file leaves no hole in the grid.
    // Index kColumns, for instance, falls in column 0 of the second row.
    const std::size_t i = shown.size();
    shown.push_back(path);
    const double x = kGap + static_cast<double>(i % kColumns) * (kThumbWidth + kGap);
    const double y = kGap + static_cast<double>(i / kColumns) * (kThumbHeight + kGap);
    auto button = std::make_shared<pf::ui::Button>(pf::gfx::Rect(x, y, kThumbWidth, kThumbHeight));
    button->setTag(kFirstPhotoTag + static_cast<long>(i));
    button->setBackgroundColor(pf::gfx::Color::rgb255(200, 200, 200));
    button->setBackgroundImage(NRImageOps::getThumbImageWithSameFactor(picture, {kThumbWidth, kThumbHeight}),
                               pf::ui::kControlStateNormal);
    button->addTarget(std::static_pointer_cast<NRSkinPhotoPicker>(shared_from_this()), &NRSkinPhotoPicker::photoTapped,
                      pf::ui::kControlEventTouchUpInside);
    scroll->addSubview(button);
  }
  // From here on paths_ matches the tags just given out; keeping the undecodable entries would
  // make a tap open the wrong file.
  paths_ = std::move(shown);
  if (paths_.empty()) {
    // An empty library says what to do, as the editor's picture source does.
    auto title = std::make_shared<pf::ui::Label>(pf::gfx::Rect(kGap, 40, size.width - 2 * kGap, 24));
    title->setFont(pf::gfx::Font::boldSystemFont(17));
    title->setTextAlignment(pf::gfx::TextAlignment::Center);
    title->setBackgroundColor(std::nullopt);
    title->setText(pf::ui::ImagePickerSource::emptyLibraryTitle());
    title->setTag(kEmptyTitleTag);
    // Starting at 74 with 84 taken off the height leaves 10 points free at the bottom.
    auto hint = std::make_shared<pf::ui::Label>(pf::gfx::Rect(kGap, 74, size.width - 2 * kGap, size.height - 84));
    hint->setFont(pf::gfx::Font::systemFont(14));
    hint->setTextColor(pf::gfx::Color::rgb255(110, 110, 110));
    hint->setTextAlignment(pf::gfx::TextAlignment::Center);
    hint->setNumberOfLines(0);
    hint->setLineBreakMode(pf::gfx::LineBreakMode::WordWrap);
    hint->setBackgroundColor(std::nullopt);
    hint->setText(pf::ui::ImagePickerSource::emptyLibraryHint(photoFolder()));
    hint->setTag(kEmptyHintTag);
    scroll->addSubview(title);
    scroll->addSubview(hint);
  }
  // The division rounds up, so kColumns + 1 pictures need two rows. The content is never made
  // shorter than the visible area.
  const std::size_t rows = (paths_.size() + kColumns - 1) / kColumns;
  scroll->setContentSize({size.width, std::max(size.height, kGap + static_cast<double>(rows) * (kThumbHeight + kGap))});
  setView(scroll);
}

void NRSkinPhotoPicker::photoTapped(pf::ui::Control& control) {
  const long index = control.tag() - kFirstPhotoTag;
  if (index < 0 || index >= static_cast<long>(paths_.size())) return;
  // The file is read again because only its path was stored. It may have vanished or changed since
  // the grid was built, in which case the tap does nothing.
  auto picture = pf::gfx::decodeImageFile(paths_[static_cast<std::size_t>(index)], pf::gfx::localPictureLimits());
  if (!picture) return;
  auto self = std::static_pointer_cast<NRSkinPhotoPicker>(shared_from_this());  // the delegate may release us
  if (auto d = delegate_.lock()) d->imagePickerDidFinishPickingImage(*this, picture);
}
