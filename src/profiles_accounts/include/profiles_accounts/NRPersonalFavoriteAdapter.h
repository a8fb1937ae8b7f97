#pragma once
// The own profile page's favourites: message rows read by index from the
// favourites manager behind the logic facade (first page and next page go to
// it too), laid out as primary timeline rows by the base adapter. The counter
// bar is the section head. Main thread only.

#include <memory>

#include "timeline_ui/NRBasePageViewAdapter.h"

class NRPersonalFavoriteAdapter : public NRBasePageViewAdapter {
 public:
  static std::shared_ptr<NRPersonalFavoriteAdapter> initWithMsgType(
      std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  NRPersonalFavoriteAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  ~NRPersonalFavoriteAdapter() override;

  void setSectionHeadView(const std::shared_ptr<pf::ui::View>& view) { sectionHeadView_ = view; }
  const std::shared_ptr<pf::ui::View>& sectionHeadView() const { return sectionHeadView_; }

  std::uint64_t answeredOperations() const override;
  int getDataCountFromCore() override;
  std::shared_ptr<NRDataMsgRecord> getDataMsgRecordByIndex(unsigned index) override;
  bool isNeedShowPushbunner() override { return false; }
  void loadCacheDataWithTableView(NRBasePageView& page) override {}
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void willShowNullContentView(NRBasePageView& page, int orientation) override;
  void didSelectRowAtIndexPath(unsigned row) override;
  double heightForHeaderInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::View> viewForHeaderInSection(pf::ui::TableView& table, long section) override;
  using NRBasePageViewAdapter::didSelectRowAtIndexPath;

 private:
  std::shared_ptr<pf::ui::View> sectionHeadView_;
};
