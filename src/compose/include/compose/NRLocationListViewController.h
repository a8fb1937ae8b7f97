#pragma once
// The place chooser: a small map of the located position above a list whose
// first row is that position and the rest the places around it (asked from
// the location manager when none are known yet). The place chosen in the
// editor is marked and scrolled to the middle. Choosing a row hands the
// place to the selector delegate. Shown in a navigation controller inside a
// 360 x 360 popover. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "logic/NRLocationManagerProtocol.h"
#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

namespace pf::map {
class MapView;
}
namespace pf::ui {
class ActivityIndicatorView;
}
class NRDataGpsInfo;
class NRDataPoiInfo;

class NRLocationListSelectorDelegate {
 public:
  virtual ~NRLocationListSelectorDelegate() = default;
  virtual void didSelectedLocation(const std::shared_ptr<NRDataPoiInfo>& poi) = 0;
};

class NRLocationListViewController : public pf::ui::ViewController,
                                     public pf::ui::TableViewDataSource,
                                     public pf::ui::TableViewDelegate,
                                     public NRLocationManagerDelegate {
 public:
  static constexpr double kMapHeight = 92;
  static constexpr std::uint32_t kMapBorderColour = 0xD1DADF;

  static std::shared_ptr<NRLocationListViewController> initWithDataGpsInfo(std::shared_ptr<NRDataGpsInfo> gps);
  explicit NRLocationListViewController(std::shared_ptr<NRDataGpsInfo> gps);  // use initWithDataGpsInfo
  ~NRLocationListViewController() override;

  static std::shared_ptr<NRDataPoiInfo> gpsInfoToPoiInfo(const std::shared_ptr<NRDataGpsInfo>& gps);

  std::int64_t livedCellWithPoiId() const { return livedCellWithPoiId_; }
  void setLivedCellWithPoiId(std::int64_t id) { livedCellWithPoiId_ = id; }
  std::shared_ptr<NRLocationListSelectorDelegate> selectorDelegate() const { return selectorDelegate_.lock(); }
  void setSelectorDelegate(std::weak_ptr<NRLocationListSelectorDelegate> d) { selectorDelegate_ = std::move(d); }
  const std::shared_ptr<pf::ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<pf::map::MapView>& mapView() const { return mapView_; }
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& activityIndicatorView() const { return indicator_; }
  const std::vector<std::shared_ptr<NRDataPoiInfo>>& listData() const { return listData_; }

  bool shouldAutorotateToInterfaceOrientation(int orientation) override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // Location manager.
  void LBSGettingPoiSucceed() override;
  void LBSGettingFailed(std::int32_t code) override;

  // Table.
  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;
  void willDisplayCell(pf::ui::TableView& table, pf::ui::TableViewCell& cell, const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;

 private:
  void appendPois(const NRPoiList& pois);
  void layoutAndScroll();
  std::shared_ptr<NRLocationManagerDelegate> observer();

  std::shared_ptr<NRDataGpsInfo> dataGpsInfo_;
  std::vector<std::shared_ptr<NRDataPoiInfo>> listData_;
  std::int64_t livedCellWithPoiId_ = 0;
  std::weak_ptr<NRLocationListSelectorDelegate> selectorDelegate_;
  std::shared_ptr<pf::ui::TableView> tableView_;
  std::shared_ptr<pf::map::MapView> mapView_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> indicator_;
  bool observing_ = false;
  pf::gfx::Size laidOutSize_;
};
