/*
 * Turns a channel's message records into three balanced columns of picture cards plus a flat list
 * for the pager. Each call starts a pass on its own thread, which builds everything in local lists
 * and swaps them in under `lock_` if it is still the newest pass of the current channel. The main
 * thread is then told through `finish_`. `threadsLock_` guards the running threads separately, so
 * joining them does not block readers of the lists. The destructor stops and joins the passes, as
 * they use the cache directly.
 */
#include "pictures_ui/NRPictureFlowDataCache.h"

#include <cmath>
#include <set>
#include <string>

#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "pf/core/MainThread.h"
#include "pictures_ui/NRPictureFlowData.h"
#include "pictures_ui/NRPictureFlowImageCell.h"
#include "pictures_ui/NRPictureMsgLayout.h"

namespace {

// The last path component; a trailing "/" is a component of its own.
std::string pictureKey(const std::string& url) {
  // So "a/b.jpg" gives "b.jpg", a string without a slash is its own key, and every address ending
  // in a slash shares one key.
  if (!url.empty() && url.back() == '/') return "/";
  const auto slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

bool hasPicture(const NRDataMsgRecord* record) {
  return record && record->picInf() && record->picInf()->picUrl() && !record->picInf()->picUrl()->empty();
}

}  // namespace

std::shared_ptr<NRPictureFlowDataCache> NRPictureFlowDataCache::create() {
  return std::make_shared<NRPictureFlowDataCache>();
}

NRPictureFlowDataCache::NRPictureFlowDataCache() : columns_(kColumnCount) {}

NRPictureFlowDataCache::~NRPictureFlowDataCache() {
  // Raised before the joins, so a running pass leaves at its next record instead of finishing its
  // work.
  stopping_.store(true);
  std::vector<PassThread> threads;
  {
    std::lock_guard guard(threadsLock_);
    threads.swap(threads_);
  }
  for (auto& t : threads) {
    if (!t.thread.joinable()) continue;
    // A pass never holds the cache, so only a record hook that broke its rule
    // could end it on a pass thread; that thread cannot join itself.
    if (t.thread.get_id() == std::this_thread::get_id())
      t.thread.detach();
    else
      t.thread.join();
  }
}

std::uint64_t NRPictureFlowDataCache::beginPass(int channelId) {
  std::lock_guard guard(lock_);
  // One counter serves all channels, so numbers are not reused, and a later pass of a channel
  // outranks the earlier ones even if they finish last.
  const auto pass = ++passCounter_;
  newestPass_[channelId] = pass;
  return pass;
}

bool NRPictureFlowDataCache::processDataToWaterfallDataCache(const Records& records) {
  // With no records no pass starts: the lists stay as they are and `finish_` is not called.
  if (records.empty()) return true;
  // Read here, not on the thread, so the pass belongs to the channel that was current when it was
  // asked for.
  const int channel = currentChannelId();
  const auto pass = beginPass(channel);
  std::vector<PassThread> ended;
  std::lock_guard guard(threadsLock_);
  // Threads of passes that ran to their end are joined here (at once), so the
  // list holds only running passes however many a long session starts.
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (it->ended->load()) {
      ended.push_back(std::move(*it));
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& t : ended)
    if (t.thread.joinable()) t.thread.join();
  auto flag = std::make_shared<std::atomic<bool>>(false);
  // The thread reaches the cache through `this`: the destructor joins it first.
  threads_.push_back({std::thread([this, copy = records, channel, pass, flag] {
                        handleDatasInSubthread(copy, channel, pass);
                        flag->store(true);
                      }),
                      flag});
  return true;
}

void NRPictureFlowDataCache::waitForPasses() {
  std::vector<PassThread> threads;
  {
    std::lock_guard guard(threadsLock_);
    // Taking the threads out first lets the joins run without the lock. A pass started during the
    // wait is not waited for.
    threads.swap(threads_);
  }
  for (auto& t : threads)
    if (t.thread.joinable()) t.thread.join();
}

int NRPictureFlowDataCache::placementColumn(const double h[kColumnCount]) {
  // The shortest column wins and ties go left: {0, 0, 0} gives 0, {120, 0, 0} gives 1, {120, 90,
  // 80} gives 2. The final -1 is reached only when a height is NaN.
  if (h[0] <= h[1] && h[0] <= h[2]) return 0;
  if (h[1] <= h[0] && h[1] <= h[2]) return 1;
  if (h[2] <= h[0] && h[2] <= h[1]) return 2;
  return -1;
}

void NRPictureFlowDataCache::handleDatasInSubthread(const Records& records, int channelId, std::uint64_t pass) {
  std::set<std::string> keys;
  Items flat;
  std::vector<Items> columns(kColumnCount);
  double heights[kColumnCount] = {0, 0, 0};
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (recordHook_) recordHook_(i);
    // A channel switch abandons the pass, and so does the cache's end.
    if (currentChannelId() != channelId || stopping_.load()) return;
    const auto& record = records[i];
    if (!record) continue;
    const NRDataMsgRecord* source = nullptr;
    // A message's own picture comes before that of the message it refers to; a record with neither
    // gets no card.
    if (hasPicture(record.get()))
      source = record.get();
    else if (hasPicture(record->refMsgRecord().get()))
      source = record->refMsgRecord().get();
    else
      continue;
    const std::string url = *source->picInf()->picUrl();
    // Pictures count as the same when the last part of their addresses matches, whatever the
    // folder: "x/1.jpg" and "y/1.jpg" make one card, and the first record keeps it.
    if (!keys.insert(pictureKey(url)).second) continue;

    auto item = std::make_shared<NRPictureFlowData>();
    // The text is laid out from the outer record even when the picture comes from the referred
    // one.
    auto layout = NRPictureMsgLayout::initWithMsgRecord(record, NRPictureMsgLayout::kWaterfallLayoutWidth, 12);
    layout->layoutWaterfallMsgWithWidth(static_cast<float>(NRPictureMsgLayout::kWaterfallTextWidth),
                                        NRPictureMsgLayout::kWaterfallLines);
    pf::gfx::Size start = NRPictureFlowImageCell::kUnknownPictureSize;
    item->isProductNeed = true;
    const auto& inf = *source->picInf();
    if (inf.picWidth() != 0 && inf.picHeight() != 0) {
      start = pf::gfx::Size{static_cast<double>(inf.picWidth()), static_cast<double>(inf.picHeight())};
      item->isProductNeed = false;
    }
    pf::gfx::Size shown = start;
    // The call rewrites `shown` to the size on the card and returns whether the picture was
    // clipped. The unclipped size is therefore worked out from a fresh copy of `start`.
    item->isClipOfImage = NRPictureFlowImageCell::getImageHeightFromCell(&shown);
    item->imageSize = shown;
    item->imageSizeWithoutClip = shown;
    if (item->isClipOfImage) {
      pf::gfx::Size unclipped = start;
      NRPictureFlowImageCell::getImageHeightWithoutClipFromCell(&unclipped);
      item->imageSizeWithoutClip = unclipped;
    }
    const double cellHeight = NRPictureFlowImageCell::getCellHeight(item->imageSize, layout->cellRect().size);
    item->imageUrl = url;
    item->layout = layout;
    item->msgRecord = record;
    item->cellType = NRPictureFlowData::kCellTypePicture;
    const int column = placementColumn(heights);
    if (column >= 0) {
      columns[static_cast<std::size_t>(column)].push_back(item);
      heights[column] += cellHeight;
    }
    // The flat list keeps record order, which differs from reading the columns one after another.
    flat.push_back(item);
  }
  // The load-more card goes last, under the shortest column, and stays out of the flat list.
  // Without pictures there is no such card.
  if (!flat.empty()) {
    auto more = std::make_shared<NRPictureFlowData>();
    more->cellType = NRPictureFlowData::kCellTypeLoadMore;
    const int column = placementColumn(heights);
    if (column >= 0) columns[static_cast<std::size_t>(column)].push_back(more);
  }

  // The hook gets one more call, with the record count, after the work is done and before the
  // lists are swapped.
  if (recordHook_) recordHook_(records.size());
  if (stopping_.load()) return;
  std::lock_guard guard(lock_);
  // Only the newest pass of the still current channel replaces the lists.
  if (currentChannelId() == channelId && newestPass_[channelId] == pass) {
    flat_ = std::move(flat);
    columns_ = std::move(columns);
  }
  // The posted call holds the cache weakly, so one that is destroyed first is skipped. This needs
  // the cache to be owned by a shared pointer, as create() makes it. The report goes out even if a
  // newer pass kept these lists from being used.
  std::weak_ptr<NRPictureFlowDataCache> weak = weak_from_this();
  pf::core::performOnMainThread([weak, channelId] {
    auto self = weak.lock();
    if (self && self->finish_) self->finish_(channelId);
  });
}

NRPictureFlowDataCache::Items NRPictureFlowDataCache::columnList(int column) const {
  std::lock_guard guard(lock_);
  if (column < 0 || column >= kColumnCount) return {};
  // Callers get a copy of the list, so a pass that swaps the columns later does not disturb their
  // loop; the items are shared.
  return columns_[static_cast<std::size_t>(column)];
}

NRPictureFlowDataCache::Items NRPictureFlowDataCache::flatList() const {
  std::lock_guard guard(lock_);
  return flat_;
}

std::size_t NRPictureFlowDataCache::rowCount(int column) const {
  std::lock_guard guard(lock_);
  if (column < 0 || column >= kColumnCount) return 0;
  // The load-more card counts as a row.
  return columns_[static_cast<std::size_t>(column)].size();
}

std::shared_ptr<NRPictureFlowData> NRPictureFlowDataCache::item(int column, int row) const {
  std::lock_guard guard(lock_);
  if (column < 0 || column >= kColumnCount) return nullptr;
  const auto& list = columns_[static_cast<std::size_t>(column)];
  // A pass may swap in shorter lists between the row count and this call, so an old row gives
  // null.
  if (row < 0 || static_cast<std::size_t>(row) >= list.size()) return nullptr;
  return list[static_cast<std::size_t>(row)];
}

std::shared_ptr<NRPictureFlowData> NRPictureFlowDataCache::itemForUrl(const std::string& url) const {
  std::lock_guard guard(lock_);
  for (const auto& item : flat_)
    if (item->imageUrl && *item->imageUrl == url) return item;
  return nullptr;
}

void NRPictureFlowDataCache::reset() {
  std::lock_guard guard(lock_);
  flat_.clear();
  // Three empty columns remain, so indexing by column stays valid. A running pass is not stopped
  // and may fill the lists again.
  columns_.assign(kColumnCount, {});
}
