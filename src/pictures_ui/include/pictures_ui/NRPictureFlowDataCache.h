#pragma once
// The picture-blog page's waterfall lists: three column lists and the flat
// picture list of the current channel, guarded by one lock. A layout pass
// runs per data change on a thread of its own over the channel's whole list
// of messages (text blocks, picture sizes, placement in the shortest
// column), and replaces the lists only when the channel is still current
// and the pass is the newest started for that channel; the finish is then
// reported on the main thread, published or not.
//
// The cache owns its pass threads: a pass holds no reference to it, and the
// destructor stops every pass at its next record and joins its thread, so no
// pass outlives the cache (nor, at the program's end, the fonts, settings and
// text shaping it lays out with).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class NRDataMsgRecord;
class NRPictureFlowData;

class NRPictureFlowDataCache : public std::enable_shared_from_this<NRPictureFlowDataCache> {
 public:
  static constexpr int kColumnCount = 3;
  using Records = std::vector<std::shared_ptr<NRDataMsgRecord>>;
  using Items = std::vector<std::shared_ptr<NRPictureFlowData>>;

  static std::shared_ptr<NRPictureFlowDataCache> create();
  NRPictureFlowDataCache();
  ~NRPictureFlowDataCache();

  // Runs on the main thread after every pass that ran to its end.
  void setFinishHandler(std::function<void(int channelId)> handler) { finish_ = std::move(handler); }

  // Read by the passes without the lock.
  int currentChannelId() const { return currentChannelId_.load(); }
  void setCurrentChannelId(int id) { currentChannelId_.store(id); }

  // Starts a pass over a copy of the records on a new thread (threads of
  // passes that ended are joined first); an empty list starts nothing.
  // Always true.
  bool processDataToWaterfallDataCache(const Records& records);
  // The pass itself, on the calling thread, for the channel and the pass
  // number beginPass() gave.
  void handleDatasInSubthread(const Records& records, int channelId, std::uint64_t pass);
  // Numbers a new pass of the channel (the newest from now on).
  std::uint64_t beginPass(int channelId);
  // Waits until every started pass thread has ended.
  void waitForPasses();

  // Called before each record of a pass with its index, and before
  // publishing with the record count (tests switch channels there). It runs
  // on the pass's thread and must not drop the last reference to the cache.
  void setRecordHook(std::function<void(std::size_t index)> hook) { recordHook_ = std::move(hook); }
  // Whether the cache's end has asked its passes to stop (true from the
  // start of its destruction; a record hook may ask, through a plain pointer).
  bool isStopping() const { return stopping_.load(); }

  // Copies taken under the lock.
  Items columnList(int column) const;
  Items flatList() const;
  std::size_t rowCount(int column) const;
  std::shared_ptr<NRPictureFlowData> item(int column, int row) const;
  // The first picture item showing the URL, or none.
  std::shared_ptr<NRPictureFlowData> itemForUrl(const std::string& url) const;
  void reset();

  // The column a new item goes to: the lowest height, the lower index on a
  // tie; -1 when none is lowest (heights that are not numbers).
  static int placementColumn(const double heights[kColumnCount]);

 private:
  mutable std::mutex lock_;
  std::vector<Items> columns_;
  Items flat_;
  std::map<int, std::uint64_t> newestPass_;
  std::uint64_t passCounter_ = 0;
  std::atomic<int> currentChannelId_{0};
  std::function<void(int)> finish_;
  std::function<void(std::size_t)> recordHook_;
  // Set by the destructor: every pass ends at its next record.
  std::atomic<bool> stopping_{false};
  struct PassThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::mutex threadsLock_;
  std::vector<PassThread> threads_;
};
