/*
 * Shows the pictures and videos of the library folders as a grid of tiles and hands the chosen one
 * to a delegate. viewDidLoad lists the files into items_ and builds a table whose rows hold
 * columns_ tiles each; thumbnails that are not ready come later through thumbnailArrived(). items_
 * and indexOf_, which maps a path to its position, must change together, since rows, tiles and
 * thumbnails find their files through them. A tap, a pick by index and a camera picture all end in
 * report(), which checks the media type and loads or copies the file before calling the delegate.
 * The two static save functions use none of this state.
 */
#include "pf/ui/ImagePickerController.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "pf/core/AtomicFile.h"
#include "pf/core/Identifiers.h"
#include "pf/core/Paths.h"
#include "ImagePickerThumbnails.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/PhotoAlbum.h"
#include "pf/ui/TableViewCell.h"

namespace fs = std::filesystem;

namespace pf::ui {

namespace {

using pf::gfx::Color;
using pf::gfx::Rect;

bool wants(const std::vector<std::string>& types, const char* type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

const Color kPickerGround = Color::rgb255(242, 242, 242);
const Color kTileGround = Color::rgb255(214, 214, 214);
const Color kVideoGround = Color::rgb255(70, 70, 76);
const Color kPickerText = Color::rgb255(90, 90, 90);

// A row of the grid: as many tiles as there are columns.
class ImagePickerRowCell : public TableViewCell {
 public:
  explicit ImagePickerRowCell(const std::string& id) : TableViewCell(TableViewCellStyle::Default, id) {
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setBackgroundColor(kPickerGround);
  }
  // No separator lines between the rows of a grid (and no selection).
  void drawRect(pf::gfx::BitmapContext&, const Rect&) override {}
  // Grows to the largest column count this cell has served. Spare tiles are hidden, not removed,
  // as the cell is reused.
  std::vector<std::shared_ptr<ImagePickerTile>> tiles;
};

}  // namespace

// A tile built this way has no picture or caption yet; create() adds them, which is why the other
// methods test image_ first.
ImagePickerTile::ImagePickerTile(const Rect& frame) : Control(frame) {}

// The picture is a square as wide as the tile and the caption gets the rest: a frame of 100 by 120
// gives a 100 by 100 picture and a caption 20 high. A frame lower than it is wide gives a caption
// of height 0.
std::shared_ptr<ImagePickerTile> ImagePickerTile::create(const Rect& frame) {
  auto tile = std::make_shared<ImagePickerTile>(frame);
  const double w = frame.size.width;
  tile->image_ = std::make_shared<ImageView>(Rect(0, 0, w, w));
  tile->image_->setBackgroundColor(kTileGround);
  tile->image_->setClipsToBounds(true);
  tile->addSubview(tile->image_);
  tile->caption_ = std::make_shared<Label>(Rect(0, w, w, std::max(0.0, frame.size.height - w)));
  tile->caption_->setFont(pf::gfx::Font::systemFont(11));
  tile->caption_->setTextColor(kPickerText);
  tile->caption_->setTextAlignment(pf::gfx::TextAlignment::Center);
  tile->caption_->setLineBreakMode(pf::gfx::LineBreakMode::TruncateMiddle);
  tile->caption_->setBackgroundColor(std::nullopt);
  tile->addSubview(tile->caption_);
  return tile;
}

void ImagePickerTile::layoutSubviews() {
  if (!image_) return;
  const double w = bounds().size.width;
  image_->setFrame(Rect(0, 0, w, w));
  caption_->setFrame(Rect(0, w, w, std::max(0.0, bounds().size.height - w)));
}

// An empty path clears and hides the tile, as for the unused places of the last row. The thumbnail
// may be null, and the ground colour then stands in its place.
void ImagePickerTile::show(const std::string& path, const std::shared_ptr<const pf::gfx::Image>& thumbnail) {
  path_ = path;
  setHidden(path.empty());
  if (!image_) return;
  caption_->setText(path.empty() ? std::string() : fs::path(path).filename().string());
  image_->setImage(thumbnail);
  image_->setBackgroundColor(!path.empty() && ImagePickerSource::isVideoPath(path) ? kVideoGround : kTileGround);
}

ImagePickerController::ImagePickerController() {
  setContentSizeForViewInPopover({kPopoverWidth, kPopoverHeight});
}

ImagePickerController::~ImagePickerController() {
  // The table exists only once the view was loaded, and others may hold it longer than the picker
  // lives, so it is cut off from it here.
  if (table_) {
    table_->setDataSource({});
    table_->setDelegate({});
  }
}

// The device asked for makes no difference; one answer holds for all.
bool ImagePickerController::isCameraDeviceAvailable(ImagePickerCameraDevice) {
  return ImagePickerSource::isCameraAvailable();
}

// Reads the folders anew at each call and merges them into one list ordered by file name, then by
// full path: b/1.jpg comes before a/2.jpg.
std::vector<std::string> ImagePickerController::libraryItems() const {
  std::vector<std::string> folders{ImagePickerSource::photoLibraryFolder()};
  for (auto& earlier : ImagePickerSource::earlierLibraryFolders()) folders.push_back(earlier);
  const bool pictures = wants(mediaTypes_, kMediaTypeImage), videos = wants(mediaTypes_, kMediaTypeMovie);
  std::vector<std::pair<std::string, std::string>> found;  // file name, path
  for (const auto& folder : folders) {
    std::error_code ec;
    // The error code forms do not throw: a folder that is missing or fails midway ends its own
    // listing, and the other folders are still read.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      // Regular files only: no links, folders or devices.
      std::error_code typeError;
      if (it->symlink_status(typeError).type() != fs::file_type::regular) continue;
      const std::string path = it->path().string();
      // The video test comes first, so a path that counts as a video is never taken as a picture,
      // even when only pictures are wanted.
      const bool wanted = ImagePickerSource::isVideoPath(path) ? videos
                                                                : pictures && ImagePickerSource::isPicturePath(path);
      if (wanted) found.emplace_back(it->path().filename().string(), path);
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

// False means the delegate was not called: the type is not wanted, the copy failed or the picture
// did not decode. With no delegate set the result is still true. The delegate may let the picker
// go, so a caller that uses it afterwards must hold it.
bool ImagePickerController::report(const std::string& path, bool fromCamera) {
  auto delegate = delegate_.lock();
  ImagePickerInfo info;
  if (ImagePickerSource::isVideoPath(path)) {
    if (!wants(mediaTypes_, kMediaTypeMovie)) return false;
    info.mediaType = kMediaTypeMovie;
    if (fromCamera) {
      // A recording is a new file in the temporary folder.
      const fs::path recording = fs::path(pf::core::Paths::tmp()) / ("capture-" + pf::core::makeUuidString() + fs::path(path).extension().string());
      std::error_code ec;
      // The delegate gets the path of a copy under a fresh name, so a later recording does not
      // replace an earlier one.
      fs::copy_file(path, recording, fs::copy_options::overwrite_existing, ec);
      if (ec) return false;
      info.mediaURL = recording.string();
    } else {
      // A library video is passed on by its own path, neither copied nor opened.
      info.mediaURL = path;
    }
  } else {
    if (!wants(mediaTypes_, kMediaTypeImage)) return false;
    // Pictures are decoded in full here, within the limits for local files, so a broken one shows
    // up before the delegate hears of it.
    auto picture = pf::gfx::decodeImageFile(path, pf::gfx::localPictureLimits());
    if (!picture) return false;
    info.mediaType = kMediaTypeImage;
    info.originalImage = picture;
    if (allowsEditing_) info.editedImage = picture;
  }
  if (delegate) delegate->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
  return true;
}

// The index counts in a fresh listing, not in items_. It works before the view is loaded, and
// files that left the grid as unreadable still count.
bool ImagePickerController::pickItemAtIndex(std::size_t index) {
  const auto items = libraryItems();
  if (index >= items.size()) return false;
  return report(items[index], false);
}

bool ImagePickerController::takePicture() {
  if (sourceType_ != ImagePickerSourceType::Camera || !ImagePickerSource::isCameraAvailable()) return false;
  const auto file = ImagePickerSource::cameraFile();
  std::error_code ec;
  // symlink_status does not follow links, so a link in place of the camera file is refused, as a
  // missing file is.
  if (!file || fs::symlink_status(*file, ec).type() != fs::file_type::regular) return false;
  return report(*file, true);
}

// Only tells the delegate; the picker stays on screen until something dismisses it.
void ImagePickerController::cancel() {
  if (auto delegate = delegate_.lock()) delegate->imagePickerControllerDidCancel(*this);
}

void ImagePickerController::dismissSelf(bool animated) {
  // Recorded even if nobody presents the picker, when there is nothing to dismiss.
  dismissed_ = true;
  if (presentingViewController()) dismissViewControllerAnimated(animated);
}

std::optional<std::string> ImagePickerController::saveImageToSavedPhotosAlbum(const pf::gfx::Image& image,
                                                                                 int* error) {
  std::string path;
  const int result = PhotoAlbum::saveImageNow(image, &path);
  if (error) *error = result;
  if (result != kPhotoAlbumOK) return std::nullopt;
  return path;
}

// Copies the video into the saved photos folder and returns the new path. On failure the result is
// empty and the code goes to error, which may be null.
std::optional<std::string> ImagePickerController::saveVideoToSavedPhotosAlbum(const std::string& path, int* error) {
  const auto fail = [error](int code) -> std::optional<std::string> {
    if (error) *error = code;
    return std::nullopt;
  };
  // The extension is kept and the name made new: clip.mov becomes VID_, a fresh UUID and .mov, so
  // two saves of one file stand side by side.
  const std::string target = ImagePickerSource::savedPhotosFolder() + "VID_" + pf::core::makeUuidString() +
                             fs::path(path).extension().string();
  std::error_code ec;
  if (fs::symlink_status(path, ec).type() != fs::file_type::regular) return fail(kPhotoAlbumErrorNoImage);
  if (!fs::copy_file(path, target, fs::copy_options::overwrite_existing, ec) || ec) {
    const int copyError = ec.value();
    std::error_code ignored;
    // A copy that broke off may leave part of a file, which would turn up in the folder as a
    // video. The removal has its own error code, so the copy's error still decides what is
    // reported.
    fs::remove(target, ignored);
    return fail(pf::core::isNoRoomError(copyError) ? kPhotoAlbumErrorNoRoom : kPhotoAlbumErrorWrite);
  }
  if (error) *error = kPhotoAlbumOK;
  return target;
}

void ImagePickerController::viewDidLoad() {
  auto root = view();
  root->setBackgroundColor(kPickerGround);
  const Rect b = root->bounds();
  const bool camera = sourceType_ == ImagePickerSourceType::Camera;
  setTitle(camera ? "相机" : "照片");

  auto bar = std::make_shared<View>(Rect(0, 0, b.size.width, kTitleHeight));
  bar->setBackgroundColor(Color::rgb255(250, 250, 250));
  bar->setAutoresizingMask(kAutoresizingFlexibleWidth);
  auto rule = std::make_shared<View>(Rect(0, kTitleHeight - 1, b.size.width, 1));
  rule->setBackgroundColor(Color::rgb255(200, 200, 200));
  rule->setAutoresizingMask(kAutoresizingFlexibleWidth);
  bar->addSubview(rule);
  title_ = std::make_shared<Label>(Rect(0, 0, b.size.width, kTitleHeight - 1));
  title_->setFont(pf::gfx::Font::boldSystemFont(17));
  title_->setTextAlignment(pf::gfx::TextAlignment::Center);
  title_->setBackgroundColor(std::nullopt);
  title_->setAutoresizingMask(kAutoresizingFlexibleWidth);
  title_->setText(title());
  bar->addSubview(title_);
  root->addSubview(bar);

  // With the camera as source items_ stays empty, so the table has no rows and no folder is read.
  items_.clear();
  if (!camera) items_ = libraryItems();
  for (std::size_t i = 0; i < items_.size(); ++i) indexOf_[items_[i]] = i;

  // The picker owns the loader and the loader owns these callbacks; a strong pointer in them would
  // keep the picker alive for ever.
  std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(shared_from_this());
  thumbnails_ = std::make_unique<ImagePickerThumbnails>(
      int(kThumbnailSide), kThumbnailsKept,
      [weak](const std::string& path, const std::shared_ptr<const pf::gfx::Image>& thumb) {
        if (auto self = weak.lock()) self->thumbnailArrived(path, thumb);
      },
      [weak](const std::string& path) {
        auto self = weak.lock();
        if (!self) return false;
        auto it = self->indexOf_.find(path);
        // Tells the loader whether the file's row is in or next to the visible part. With 3
        // columns, item 7 lies in row 7 / 3 = 2. A file no longer in the grid gives false.
        return it != self->indexOf_.end() && self->rowNearSight(it->second / std::size_t(self->columns_));
      });

  // Set before the table gets its data source, which divides by it to count rows.
  columns_ = columnsForWidth(b.size.width);
  table_ = std::make_shared<TableView>(Rect(0, kTitleHeight, b.size.width, std::max(0.0, b.size.height - kTitleHeight)),
                                       TableViewStyle::Plain);
  table_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  table_->setBackgroundColor(kPickerGround);
  table_->setSeparatorColor(Color::clear());
  table_->setAllowsSelection(false);
  table_->setRowHeight(kThumbnailSide + kCaptionHeight + kGap);
  auto self = std::static_pointer_cast<ImagePickerController>(shared_from_this());
  table_->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
  table_->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
  if (!camera) {
    // Where the pictures come from, under the last row.
    auto footer = std::make_shared<Label>(Rect(0, 0, b.size.width, 52));
    footer->setFont(pf::gfx::Font::systemFont(11));
    footer->setTextColor(kPickerText);
    footer->setTextAlignment(pf::gfx::TextAlignment::Center);
    footer->setNumberOfLines(3);
    footer->setLineBreakMode(pf::gfx::LineBreakMode::WordWrap);
    footer->setBackgroundColor(std::nullopt);
    footer->setText("照片来自文件夹 " + ImagePickerSource::photoLibraryFolder());
    table_->setTableFooterView(footer);
  }
  root->addSubview(table_);

  // Both labels start with an empty frame; viewDidLayoutSubviews() places them once the width is
  // known.
  empty_ = std::make_shared<Label>(Rect());
  empty_->setFont(pf::gfx::Font::boldSystemFont(17));
  empty_->setTextAlignment(pf::gfx::TextAlignment::Center);
  empty_->setBackgroundColor(std::nullopt);
  empty_->setText(ImagePickerSource::emptyLibraryTitle());
  emptyDetail_ = std::make_shared<Label>(Rect());
  emptyDetail_->setFont(pf::gfx::Font::systemFont(14));
  emptyDetail_->setTextColor(kPickerText);
  emptyDetail_->setTextAlignment(pf::gfx::TextAlignment::Center);
  emptyDetail_->setNumberOfLines(0);
  emptyDetail_->setLineBreakMode(pf::gfx::LineBreakMode::WordWrap);
  emptyDetail_->setBackgroundColor(std::nullopt);
  emptyDetail_->setText(ImagePickerSource::emptyLibraryHint(ImagePickerSource::photoLibraryFolder()));
  root->addSubview(empty_);
  root->addSubview(emptyDetail_);
  showEmptyState();
}

// The camera also has no items, but it keeps the bare table and never shows the text about an
// empty library. The members may be unset, so each is tested.
void ImagePickerController::showEmptyState() {
  const bool empty = items_.empty() && sourceType_ != ImagePickerSourceType::Camera;
  if (empty_) empty_->setHidden(!empty);
  if (emptyDetail_) emptyDetail_->setHidden(!empty);
  if (table_) table_->setHidden(empty);
  if (isViewLoaded()) view()->setNeedsLayout();
}

int ImagePickerController::columnsForWidth(double width) const {
  // Each tile needs its side and one gap, and one more gap closes the row. If the side were 75 and
  // the gap 4, a width of 320 would give 316 / 79 = 4. The lower bound of 1 keeps the divisions by
  // columns_ valid in a very narrow view.
  return std::max(1, int((width - kGap) / (kThumbnailSide + kGap)));
}

void ImagePickerController::viewDidLayoutSubviews() {
  if (!table_) return;
  const Rect b = view()->bounds();
  const double inset = 20, width = std::max(0.0, b.size.width - 2 * inset);
  empty_->setFrame(Rect(inset, kTitleHeight + 40, width, 24));
  const double detail = emptyDetail_->sizeThatFits({width, 1e6}).height;
  // The text starts 76 below the title bar and may take what is left less 84, so 8 stay free at
  // the bottom; a longer text is cut to that height.
  emptyDetail_->setFrame(Rect(inset, kTitleHeight + 76, width, std::min(detail, std::max(0.0, b.size.height - kTitleHeight - 84))));
  // Done only when the width has changed, so an ordinary layout pass does not set the footer
  // again.
  if (auto footer = table_->tableFooterView(); footer && footer->frame().size.width != table_->bounds().size.width) {
    Rect f = footer->frame();
    f.size.width = table_->bounds().size.width;
    footer->setFrame(f);
    table_->setTableFooterView(footer);
  }
  const int columns = columnsForWidth(table_->bounds().size.width);
  // A new column count moves files to other rows, so every row is filled anew; with the same count
  // the rows stay.
  if (columns != columns_) {
    columns_ = columns;
    table_->reloadData();
  }
}

bool ImagePickerController::rowNearSight(std::size_t row) const {
  if (!table_) return false;
  // One row either side of the visible part (the next to scroll in).
  const double h = table_->rowHeight();
  // With rows 100 high, an offset of 250 and a table 400 high, the range is 150 to 750. Rows 1 to
  // 7 pass, one more at each end than the visible rows 2 to 6.
  const double top = table_->contentOffset().y - h, bottom = table_->contentOffset().y + table_->bounds().size.height + h;
  const double y = double(row) * h;
  return y + h > top && y < bottom;
}

long ImagePickerController::numberOfRowsInSection(TableView&, long) {
  const std::size_t columns = std::size_t(columns_);
  // Rounds up, so a part-filled last row counts: 7 items in 3 columns give (7 + 2) / 3 = 3 rows,
  // and no items give 0.
  return long((items_.size() + columns - 1) / columns);
}

std::shared_ptr<TableViewCell> ImagePickerController::cellForRowAtIndexPath(TableView& table, const IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<ImagePickerRowCell>(table.dequeueReusableCellWithIdentifier("ImagePickerRow"));
  if (!cell) {
    cell = std::make_shared<ImagePickerRowCell>("ImagePickerRow");
    cell->contentView()->setBackgroundColor(kPickerGround);
  }
  const double width = table.bounds().size.width;
  const double tileHeight = kThumbnailSide + kCaptionHeight;
  const double used = columns_ * kThumbnailSide + (columns_ - 1) * kGap;
  // Centres the tiles in the row. With 4 tiles of 75 and 3 gaps of 4 they use 312, which leaves 4
  // on each side of a width of 320.
  const double left = std::max(0.0, (width - used) / 2);
  auto self = std::static_pointer_cast<ImagePickerController>(shared_from_this());
  // A reused cell may date from a narrower table, so it gets only the tiles it lacks. The tap
  // target is added here, once for each tile, and not at each reuse.
  while (cell->tiles.size() < std::size_t(columns_)) {
    auto tile = ImagePickerTile::create(Rect(0, kGap, kThumbnailSide, tileHeight));
    tile->addTarget(self, &ImagePickerController::tileTapped, kControlEventTouchUpInside);
    cell->contentView()->addSubview(tile);
    cell->tiles.push_back(tile);
  }
  // Walks all tiles of the cell, also those beyond the present columns, which would otherwise keep
  // showing old files.
  for (std::size_t c = 0; c < cell->tiles.size(); ++c) {
    auto& tile = cell->tiles[c];
    const std::size_t index = std::size_t(ip.row) * std::size_t(columns_) + c;
    tile->setFrame(Rect(left + double(c) * (kThumbnailSide + kGap), kGap, kThumbnailSide, tileHeight));
    // In a grid of 7 items and 3 columns, row 2 shows item 6 in its first place; the places for 7
    // and 8 are emptied.
    if (c >= std::size_t(columns_) || index >= items_.size()) {
      tile->show({}, nullptr);
      continue;
    }
    const std::string& path = items_[index];
    // The thumbnail may still be missing at this point; thumbnailArrived() then sets it on the
    // tile. For videos none is asked for.
    tile->show(path, ImagePickerSource::isVideoPath(path) ? nullptr : thumbnails_->thumbnail(path));
  }
  return cell;
}

// A null thumbnail takes the file out of the grid. A path that has already left it is ignored, so
// a late or second report does no harm.
void ImagePickerController::thumbnailArrived(const std::string& path, const std::shared_ptr<const pf::gfx::Image>& thumb) {
  auto it = indexOf_.find(path);
  if (it == indexOf_.end()) return;
  if (!thumb) {
    // Not a picture after all: it leaves the grid.
    items_.erase(items_.begin() + std::ptrdiff_t(it->second));
    // The position had to be read from the map before this clears it. The map is rebuilt whole
    // because later files move up: with the second of four gone, positions 2 and 3 become 1 and 2.
    indexOf_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) indexOf_[items_[i]] = i;
    if (table_) table_->reloadData();
    showEmptyState();
    return;
  }
  // Tiles are matched by path, not by position, since a cell may have been reused for other files
  // since the thumbnail was asked for.
  for (auto& tile : visibleTiles())
    if (tile->path() == path) tile->imageView()->setImage(thumb);
}

// Tiles come back in the order of items_, whatever order the table gives its cells in. Emptied
// tiles and files that have left the grid are skipped.
std::vector<std::shared_ptr<ImagePickerTile>> ImagePickerController::visibleTiles() const {
  std::vector<std::shared_ptr<ImagePickerTile>> out;
  if (!table_ || table_->isHidden()) return out;
  auto cells = table_->visibleCells();
  std::vector<std::pair<std::size_t, std::shared_ptr<ImagePickerTile>>> found;
  for (auto& cell : cells) {
    auto row = std::dynamic_pointer_cast<ImagePickerRowCell>(cell);
    if (!row) continue;
    for (auto& tile : row->tiles) {
      if (tile->path().empty() || tile->isHidden()) continue;
      auto it = indexOf_.find(tile->path());
      if (it != indexOf_.end()) found.emplace_back(it->second, tile);
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& f : found) out.push_back(f.second);
  return out;
}

bool ImagePickerController::isLoadingThumbnails() const { return thumbnails_ && thumbnails_->isLoading(); }

void ImagePickerController::waitForThumbnails() {
  if (thumbnails_) thumbnails_->waitUntilDone();
}

void ImagePickerController::tileTapped(Control& control) {
  auto tile = dynamic_cast<ImagePickerTile*>(&control);
  if (!tile || tile->path().empty()) return;
  // A copy, because removing the file reloads the table, which can give this tile another path
  // while the old one is still in use.
  const std::string path = tile->path();
  auto keep = shared_from_this();  // the delegate may let the picker go
  // A picture that could not be reported leaves the grid just as if its thumbnail had failed. A
  // video stays, and so does the grid if the file is already gone from it.
  if (!report(path, false) && !ImagePickerSource::isVideoPath(path) && indexOf_.count(path)) thumbnailArrived(path, nullptr);
}

}  // namespace pf::ui
