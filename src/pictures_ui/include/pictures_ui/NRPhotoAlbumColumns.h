#pragma once
// The shown album's lists for the photo album page: three column lists of
// picture cards and the pictures in the order they were placed (what the
// original-picture pager pages through). Rebuilt from the album's whole
// record list on the main thread: one card per picture file name (its own
// picture, else the quoted message's), sized to the column, in the shortest
// column, and a load-more card at the end of the shortest column.

#include <memory>
#include <vector>

class NRDataMsgRecord;
class NRIndexPath;
class NRPictureFlowData;

// The paging state of one album.
struct NRPhotoAlbumIdentifyingData {
  bool isLoadingData = false;
  bool isRefreshing = false;
  bool hasMoreData = true;
  bool isRefreshNoData = false;
  bool isLoadFailed = false;
  float offsetY = 0;
};

class NRPhotoAlbumColumns {
 public:
  static constexpr int kColumnCount = 3;
  using Items = std::vector<std::shared_ptr<NRPictureFlowData>>;

  // Empties both lists and puts three empty columns in place.
  void resetCache();
  void handleDataForWaterfall(const std::vector<std::shared_ptr<NRDataMsgRecord>>& records);

  // No columns before the first reset or rebuild.
  int columnCount() const { return static_cast<int>(columns_.size()); }
  const Items& column(int c) const;
  const Items& order() const { return order_; }
  // The item at the column and row, or none outside the lists.
  std::shared_ptr<NRPictureFlowData> getLayoutDataWithIndexPath(const NRIndexPath& path) const;

 private:
  std::vector<Items> columns_;
  Items order_;
};
