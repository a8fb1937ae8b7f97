#include "richtext/YLPrivateMessageRecordContentData.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "UnitLayoutMetrics.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "richtext/NRLayOut.h"
#include "richtext/NRUnitTable.h"

using pf::gfx::Rect;
using pf::gfx::Size;

namespace {

bool isEmptyText(const NROptString& text) { return !text || text->empty(); }

// The displayed size of the picture in a local file, or nothing when there
// is no readable picture there. Only regular files are read: the path comes
// with the message, and a device or a pipe would never end.
std::optional<Size> localPictureSize(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  auto image = pf::gfx::decodeImageFile(path);
  if (!image) return std::nullopt;
  return image->size();
}

// The URL of an audio when it has one.
const NROptString* audioUrl(const std::shared_ptr<NRDataAudio>& audio) {
  return (audio && !isEmptyText(audio->url())) ? &audio->url() : nullptr;
}

}  // namespace

YLPrivateMessageRecordContentData::YLPrivateMessageRecordContentData(std::shared_ptr<NRDataMsgRecord> record)
    : record_(std::move(record)) {
  setMsgFontSize(16);
}

std::shared_ptr<YLPrivateMessageRecordContentData> YLPrivateMessageRecordContentData::initWithMsgRecord(
    std::shared_ptr<NRDataMsgRecord> record) {
  return std::make_shared<YLPrivateMessageRecordContentData>(std::move(record));
}

YLPrivateMessageRecordContentData::~YLPrivateMessageRecordContentData() = default;

void YLPrivateMessageRecordContentData::registerContentDataFactory() {
  YLPrivateMessageSessionLayOut::setContentDataFactory(
      [](const std::shared_ptr<NRDataMsgRecord>& record) -> std::shared_ptr<YLPrivateMessageContentLayout> {
        return initWithMsgRecord(record);
      });
}

void YLPrivateMessageRecordContentData::setMsgFontSize(float size) {
  msgFontSize_ = size;
  msgLineHeight_ = static_cast<float>(richtext::systemLineHeight(size));
}

void YLPrivateMessageRecordContentData::layoutUnitTableWithMsgWidth(std::int32_t width) {
  if (!record_ || !record_->elementArray()) return;
  unitTable_ = NRLayOut::LayoutElementArray(record_->elementArray(), width,
                                            static_cast<std::int32_t>(msgLineHeight_),
                                            pf::gfx::Font::systemFont(msgFontSize_));
}

void YLPrivateMessageRecordContentData::layoutPicture() {
  if (!record_ || isEmptyText(record_->imageUrl())) return;
  const std::string& url = *record_->imageUrl();
  std::optional<Size> local;
  if (!unitTable_ && url.rfind("http", 0) != 0) local = localPictureSize(url);
  if (!local) {
    imageRect_ = Rect(unitTableRect_.minX(), unitTableRect_.maxY() + kThumbnailGap, kThumbnailSide, kThumbnailSide);
    return;
  }
  // The longer side becomes the thumbnail's side.
  const double width = local->width <= local->height ? kThumbnailSide * local->width / local->height : kThumbnailSide;
  const double height = local->width <= local->height ? kThumbnailSide : kThumbnailSide * local->height / local->width;
  imageRect_ = Rect(unitTableRect_.minX(), unitTableRect_.maxY(), width, height);
}

void YLPrivateMessageRecordContentData::layoutWithViewWidth(std::int32_t width) {
  viewWidth_ = width;
  const double w = width;
  audioRect_ = Rect();

  layoutUnitTableWithMsgWidth(width);
  if (unitTable_) {
    const Size size = unitTable_->getSize();
    unitTableRect_ = Rect(0, 0, size.width, size.height);
    if (unitTableRect_.isEmpty()) unitTableRect_ = Rect(0, 0, w, 1);
  } else {
    unitTableRect_ = Rect(0, 0, w - 95, 1);
  }

  layoutPicture();

  msgRect_ = unitTable_ ? richtext::joinIfBothNonEmpty(unitTableRect_, imageRect_) : imageRect_;

  if (!record_ || (!record_->audio() && isEmptyText(record_->content()))) msgRect_ = Rect(0, 0, 25, 25);

  const std::shared_ptr<NRDataAudio>* audio = nullptr;
  if (record_) {
    if (audioUrl(record_->localAudio())) {
      audio = &record_->localAudio();
    } else if (audioUrl(record_->audio())) {
      audio = &record_->audio();
    }
  }
  if (audio) {
    msgRect_ = Rect(0, 0, calculateAudioViewWith((*audio)->audioTime()), 25);
    audioRect_ = msgRect_;
  }

  const double right =
      std::max({richtext::truncPoints(msgRect_.maxX()), imageRect_.maxX(), audioRect_.maxX()});
  viewSize_ = Size{richtext::truncPoints(right), richtext::truncPoints(msgRect_.maxY())};
}

float YLPrivateMessageRecordContentData::calculateAudioViewWith(std::int32_t audioLength) {
  const std::int32_t n = audioLength;
  if (n <= 25) return static_cast<float>(n * 2.75 + 30);
  if (n <= 60) return static_cast<float>(87.5 / (n / 10 + 1) * ((n - 10) / 10) + 87.5);
  return 139;
}
