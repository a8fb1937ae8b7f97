/*
 * Lays out the content of one private message: a text table, a picture below it, or an audio strip
 * that replaces both. A layout pass runs in a fixed order, since the picture is placed from the
 * table's rectangle and the message rectangle is then built from the two. The resulting size and
 * rectangles are what the session layout reads to build its bubble. Pictures kept on disk are
 * measured from their header, after checks on where the path leads.
 */
#include "richtext/YLPrivateMessageRecordContentData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "UnitLayoutMetrics.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NSPathEx.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "richtext/NRLayOut.h"
#include "richtext/NRUnitTable.h"

using pf::gfx::Rect;
using pf::gfx::Size;

namespace {

bool isEmptyText(const NROptString& text) { return !text || text->empty(); }

// The displayed size of a picture the client keeps for a private message,
// read from its header, or nothing when there is no readable picture there. The path comes with
// the message, so only a regular file inside the private-message picture
// folder (after links and ".." are resolved) and no larger than the cap is
// read.
std::optional<Size> localPictureSize(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path folder = fs::canonical(NSPathEx::privateMsgImagePath(), error);
  if (error) return std::nullopt;
  if (!folder.has_filename()) folder = folder.parent_path();  // without a trailing separator
  const fs::path file = fs::canonical(path, error);
  if (error) return std::nullopt;
  // Compares whole path components, so a folder /a/pics does not admit /a/pics2/x.png, as a plain
  // string prefix test would. The second condition turns away the folder itself.
  auto [inFolder, inFile] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  if (inFolder != folder.end() || inFile == file.end()) return std::nullopt;

  // The checked name, opened without following a link put there meanwhile;
  // the kind and size are those of the file opened.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  struct stat st {};
  // O_NONBLOCK lets a FIFO open without waiting for a writer; S_ISREG then rejects it here, before
  // any read.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            static_cast<std::uint64_t>(st.st_size) <= YLPrivateMessageRecordContentData::kMaxLocalPictureBytes;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // One read may return less than asked, so this goes on until the buffer is full. An
    // interrupted read is retried; an error or an early end of file keeps what has arrived, which
    // may still hold the header.
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    ok = got > 0;
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  // The size is the header's: the picture is not decoded.
  auto info = pf::gfx::readImageInfo(bytes.data(), bytes.size());
  if (!info) return std::nullopt;
  return info->size();
}

// The URL of an audio when it has one.
const NROptString* audioUrl(const std::shared_ptr<NRDataAudio>& audio) {
  // The result points into the audio object, so it must not outlive it; the layout only tests it
  // for null.
  return (audio && !isEmptyText(audio->url())) ? &audio->url() : nullptr;
}

}  // namespace

YLPrivateMessageRecordContentData::YLPrivateMessageRecordContentData(std::shared_ptr<NRDataMsgRecord> record)
    : record_(std::move(record)) {
  // Goes through the setter so that the font size and its line height agree before the first
  // layout.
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
  // Only a picture without a text table is measured. Web addresses, and files that give no size,
  // get the fixed square below.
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
    // A table with no area still gets a rectangle 1 high, because layoutPicture takes its left and
    // bottom edges as the picture's origin.
    if (unitTableRect_.isEmpty()) unitTableRect_ = Rect(0, 0, w, 1);
  } else {
    unitTableRect_ = Rect(0, 0, w - 95, 1);
  }

  layoutPicture();

  msgRect_ = unitTable_ ? richtext::joinIfBothNonEmpty(unitTableRect_, imageRect_) : imageRect_;

  if (!record_ || (!record_->audio() && isEmptyText(record_->content()))) msgRect_ = Rect(0, 0, 25, 25);

  const std::shared_ptr<NRDataAudio>* audio = nullptr;
  if (record_) {
    // Local audio with a URL wins over the record's other audio; an audio without a URL counts as
    // none.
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

  // The picture is counted separately because the two cases above can replace msgRect_ with a box
  // that leaves it out.
  const double right =
      std::max({richtext::truncPoints(msgRect_.maxX()), imageRect_.maxX(), audioRect_.maxX()});
  viewSize_ = Size{richtext::truncPoints(right), richtext::truncPoints(msgRect_.maxY())};
}

float YLPrivateMessageRecordContentData::calculateAudioViewWith(std::int32_t audioLength) {
  const std::int32_t n = audioLength;
  // Up to 25 the width grows evenly: 10 gives 57.5. From 26 to 60 the integer divisions make it
  // grow in steps of ten: 30 to 39 all give 87.5 / 4 * 2 + 87.5 = 131.25.
  if (n <= 25) return static_cast<float>(n * 2.75 + 30);
  if (n <= 60) return static_cast<float>(87.5 / (n / 10 + 1) * ((n - 10) / 10) + 87.5);
  return 139;
}
