/*
 * Lets the user pick a place from a list below a small map of the given position. viewDidLoad puts
 * the position's own place in row 0 and takes the others from the logic service, at once if it
 * already has a list, otherwise through the observer calls after a request. layoutAndScroll then
 * sizes everything and brings the row with livedCellWithPoiId_ into view. A tap hands the row's
 * record to the selector delegate.
 */
#include "compose/NRLocationListViewController.h"

#include "ComposeSupport.h"
#include "compose/NRLocationCell.h"
#include "foundation/MessageAttachments.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic_facade/NRLogicService.h"
#include "map/NRMapUserSetAnnotation.h"
#include "pf/geo/Location.h"
#include "pf/map/MapView.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Layer.h"

using pf::gfx::Rect;

std::shared_ptr<NRLocationListViewController> NRLocationListViewController::initWithDataGpsInfo(
    std::shared_ptr<NRDataGpsInfo> gps) {
  return std::make_shared<NRLocationListViewController>(std::move(gps));
}

NRLocationListViewController::NRLocationListViewController(std::shared_ptr<NRDataGpsInfo> gps)
    : dataGpsInfo_(std::move(gps)) {
  setTitle(compose::localized("edit_location_list_title"));
}

NRLocationListViewController::~NRLocationListViewController() {
  // The manager holds its observer weakly; nothing to undo when we go.
  if (tableView_) {
    // Another owner may keep the table beyond this controller, so its links back are cut here.
    tableView_->setDelegate({});
    tableView_->setDataSource({});
  }
}

// Never returns null: without a position it gives an empty record, so row 0 exists in any case.
// Coordinates stay in millionths of a degree, where even 180 degrees is 180000000 and fits 32
// bits.
std::shared_ptr<NRDataPoiInfo> NRLocationListViewController::gpsInfoToPoiInfo(const std::shared_ptr<NRDataGpsInfo>& gps) {
  auto poi = std::make_shared<NRDataPoiInfo>();
  if (!gps) return poi;
  poi->setPoiId(gps->poiId());
  poi->setName(gps->mchtName());
  poi->setAddress(gps->address());
  poi->setLat(static_cast<std::int32_t>(gps->latitude()));
  poi->setLon(static_cast<std::int32_t>(gps->longitude()));
  return poi;
}

std::shared_ptr<NRLocationManagerDelegate> NRLocationListViewController::observer() {
  return std::dynamic_pointer_cast<NRLocationManagerDelegate>(shared_from_this());
}

bool NRLocationListViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
  return orientation == 1 || orientation == 2;
}

void NRLocationListViewController::appendPois(const NRPoiList& pois) {
  // The position's own place already has row 0, so it is left out when the service lists it too.
  // Without a position the id compared is 0, which drops places whose id is 0.
  const std::int64_t own = dataGpsInfo_ ? dataGpsInfo_->poiId() : 0;
  for (const auto& poi : pois)
    if (poi && poi->poiId() != own) listData_.push_back(poi);
}

void NRLocationListViewController::viewDidLoad() {
  view()->setBackgroundColor(pf::gfx::Color::white());
  tableView_ = std::make_shared<pf::ui::TableView>(Rect(0, 0, 0, 0), pf::ui::TableViewStyle::Plain);
  auto self = std::static_pointer_cast<NRLocationListViewController>(shared_from_this());
  tableView_->setDelegate(std::static_pointer_cast<pf::ui::TableViewDelegate>(self));
  tableView_->setDataSource(std::static_pointer_cast<pf::ui::TableViewDataSource>(self));
  view()->addSubview(tableView_);
  indicator_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::Gray);
  view()->addSubview(indicator_);

  listData_.clear();
  auto service = NRLogicService::shareService();
  const NRPoiList known = service->LBSGetPoiList();
  if (!known.empty()) {
    indicator_->setHidden(true);
    appendPois(known);
  } else {
    indicator_->setHidden(false);
    indicator_->startAnimating();
    // The observer is set before the request goes out, so an early answer isn't missed.
    service->LBSSetObserver(observer());
    observing_ = true;
    service->LBSResetAccuracyAndTimeout(1000, 3);
    // The service takes degrees while the record holds millionths: 39908000 becomes 39.908.
    const double lat = dataGpsInfo_ ? double(dataGpsInfo_->latitude()) / 1000000.0 : 0;
    const double lon = dataGpsInfo_ ? double(dataGpsInfo_->longitude()) / 1000000.0 : 0;
    service->LBSRequestPoiWithLocation(std::make_shared<pf::geo::Location>(lat, lon));
  }
  // Goes in front of whatever appendPois added. From here on the list is never empty, which the
  // front() calls here and in layoutAndScroll depend on.
  listData_.insert(listData_.begin(), gpsInfoToPoiInfo(dataGpsInfo_));

  mapView_ = std::make_shared<pf::map::MapView>(Rect(0, 0, 0, 0));
  mapView_->layer()->setCornerRadius(5);
  mapView_->layer()->setBorderWidth(1);
  mapView_->layer()->setBorderColor(compose::rgb(kMapBorderColour));
  view()->addSubview(mapView_);
  const auto& here = listData_.front();
  mapView_->addAnnotation(NRMapUserSetAnnotation::initWithCoordinate(here->lat() / 1000000.0, here->lon() / 1000000.0));
}

void NRLocationListViewController::viewWillAppear(bool animated) { layoutAndScroll(); }

void NRLocationListViewController::viewDidLayoutSubviews() {
  // The popover may size the view after it appeared: lay out again for the new size.
  if (view()->bounds().size != laidOutSize_) layoutAndScroll();
}

void NRLocationListViewController::layoutAndScroll() {
  const pf::gfx::Size size = view()->bounds().size;
  // Remembered so that viewDidLayoutSubviews lays out again only when the size really changes;
  // otherwise each pass would reload the table and move its scroll position.
  laidOutSize_ = size;
  mapView_->setFrame(Rect(5, 5, size.width - 10, kMapHeight));
  // The map starts at 5 and leaves 5 below, so the table begins at kMapHeight + 10 and takes the
  // remaining height.
  const double top = mapView_->frame().maxY() + 5;
  tableView_->setFrame(Rect(0, top, size.width, size.height - top));
  indicator_->setCenter({size.width / 2, top + (size.height - top) / 2});
  mapView_->setMapType(pf::map::MapType::Standard);
  const auto& here = listData_.front();
  // A span of 0.001 degrees is about 111 metres from north to south.
  mapView_->setRegion({{here->lat() / 1000000.0, here->lon() / 1000000.0}, {0.001, 0.001}});
  // Reloaded before scrolling, so that the table knows the row it is asked to show.
  tableView_->reloadData();
  for (std::size_t row = 0; row < listData_.size(); ++row) {
    // Scrolls to the first match only; with no match the table stays where it is.
    if (listData_[row]->poiId() == livedCellWithPoiId_) {
      tableView_->scrollToRowAtIndexPath(pf::ui::IndexPath::indexPathForRow(long(row), 0), pf::ui::TableViewScrollPosition::Middle,
                                         false);
      break;
    }
  }
}

void NRLocationListViewController::LBSGettingPoiSucceed() {
  indicator_->stopAnimating();
  indicator_->setHidden(true);
  // Row 0 is already in place, so the places found are added below it.
  appendPois(NRLogicService::shareService()->LBSGetPoiList());
  tableView_->reloadData();
}

// The list keeps what it had, so the position's own place can still be chosen.
void NRLocationListViewController::LBSGettingFailed(std::int32_t) {
  indicator_->stopAnimating();
  indicator_->setHidden(true);
}

long NRLocationListViewController::numberOfRowsInSection(pf::ui::TableView&, long) { return long(listData_.size()); }

std::shared_ptr<pf::ui::TableViewCell> NRLocationListViewController::cellForRowAtIndexPath(
    pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<NRLocationCell>(table.dequeueReusableCellWithIdentifier(NRLocationCell::kIdentifier));
  if (!cell) cell = NRLocationCell::initWithStyle(pf::ui::TableViewCellStyle::Default, NRLocationCell::kIdentifier);
  const auto row = std::size_t(indexPath.row);
  // Row 0 is the current position and shows that text in place of an address.
  if (row < listData_.size()) cell->setPoiInfo(listData_[row], row == 0);
  return cell;
}

std::optional<double> NRLocationListViewController::heightForRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath&) {
  return NRLocationCell::cellHeight();
}

void NRLocationListViewController::willDisplayCell(pf::ui::TableView&, pf::ui::TableViewCell& cell,
                                                   const pf::ui::IndexPath& indexPath) {
  auto* row = dynamic_cast<NRLocationCell*>(&cell);
  // Done here because setPoiInfo, called while the cell was prepared, has turned the name black
  // again.
  if (row && row->poiInfo()) row->setlived(row->poiInfo()->poiId() == livedCellWithPoiId_);
}

void NRLocationListViewController::didSelectRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath& indexPath) {
  const auto row = std::size_t(indexPath.row);
  // Ignores a row that the list doesn't hold.
  if (row >= listData_.size()) return;
  if (auto d = selectorDelegate_.lock()) d->didSelectedLocation(listData_[row]);
}
