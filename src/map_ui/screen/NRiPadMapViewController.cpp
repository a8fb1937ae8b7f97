// The map page: creation, entry modes, set-up, the data flow with the nearby
// adapters, the toolbar commands, rotation, background and closing.
#include "map_ui/NRiPadMapViewController.h"

#include <algorithm>
#include <optional>

#include "app_shell/NRTipsView.h"
#include "app_shell/UINavigationControllerCustomAnimation.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRRightSideView.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "discovery_ui/NRHallNearbyList.h"
#include "foundation/NRConfig.h"
#include "map/NRMapAnnotation.h"
#include "map/NRMapGridUtil.h"
#include "map/NRMapHotSpotController.h"
#include "map/NRMapTweetAnnotation.h"
#include "map/NRMapUserAnnotation.h"
#include "map/NRSimpleAnnotation.h"
#include "map_ui/NRMapAircraftView.h"
#include "map_ui/NRMapAnimationToolkit.h"
#include "map_ui/NRMapAroundTweetAdapter.h"
#include "map_ui/NRMapAroundUserAdapter.h"
#include "map_ui/NRMapHotSpotNavigationBar.h"
#include "map_ui/NRMapNeighbourList.h"
#include "map_ui/NRMapToolbar.h"
#include "map_ui/NRMapToolbarExt.h"
#include "map_ui/NRMapUserGuideController.h"
#include "map_ui/NRRadarView.h"
#include "pf/core/Bundle.h"
#include "pf/core/DelayedCall.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Button.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/NavigationController.h"
#include "pictures_ui/NRRawImageView.h"

NRMapHotSpotItemDelegate::~NRMapHotSpotItemDelegate() = default;

namespace {

using pf::gfx::Rect;

// Orientations 1 and 2 are upright; every other value, 0 included, counts as landscape.
bool portrait(int orientation) { return orientation == 1 || orientation == 2; }

using pf::core::localized;

// The place a supplied list is shown around: the position it came with;
// without one (none, or the null island of an unknown place) the middle of
// the supplied annotations, so that the map opens where they are.
std::optional<pf::map::Coordinate> suppliedListCentre(const std::shared_ptr<NRDataGpsInfo>& location,
                                                     const std::vector<std::shared_ptr<NRMapAnnotation>>& docked) {
  // Only the pair 0,0 means unknown: a place on the equator with a longitude other than zero is
  // used as it is.
  if (location && (location->latitude() != 0 || location->longitude() != 0))
    return pf::map::Coordinate{NRMapAnnotation::degreesFromMillionths(location->latitude()),
                               NRMapAnnotation::degreesFromMillionths(location->longitude())};
  if (docked.empty()) return std::nullopt;
  // The limits start inverted, so the first annotation sets all four. The result is the middle of
  // the enclosing box, not the average of the points: latitudes 30, 31 and 34 give 32.
  double south = 90, north = -90, west = 180, east = -180;
  for (const auto& a : docked) {
    const auto c = a->coordinate();
    south = std::min(south, c.latitude);
    north = std::max(north, c.latitude);
    west = std::min(west, c.longitude);
    east = std::max(east, c.longitude);
  }
  return pf::map::Coordinate{(south + north) / 2, (west + east) / 2};
}

}  // namespace

// ---- creation ----

NRiPadMapViewController::NRiPadMapViewController() = default;

NRiPadMapViewController::~NRiPadMapViewController() {
  // The key must be the same base-class address that viewDidLoad registered with; a pointer to
  // another base of this object could differ and would remove nothing.
  pf::core::NotificationCenter::defaultCenter().removeObserver(
      static_cast<const void*>(static_cast<NRBaseUIViewController*>(this)));
  pf::core::cancelPreviousPerformRequests(radarDelayKey_.get());
  if (revolverTimer_) revolverTimer_->invalidate();
  if (centerTimer_) centerTimer_->invalidate();
  // The map view can be held elsewhere for longer than the page, so it is told to forget its
  // delegate.
  if (mapView_) mapView_->setDelegate({});
}

std::shared_ptr<NRiPadMapViewController> NRiPadMapViewController::self() {
  return std::static_pointer_cast<NRiPadMapViewController>(shared_from_this());
}

// The two numbers steer the whole page. dataType_ is 1 for messages, 2 for users and 0 for a plain
// map without an adapter. mapEntry_ is 1 for a supplied list, 2 for locating the device, 3 for a
// given point and 4 for a given point with its own marker. The filters start at gender 0 and
// picture messages, and the other initialisers change them afterwards.
std::shared_ptr<NRiPadMapViewController> NRiPadMapViewController::initWithDataType(int dataType, int mapEntry) {
  auto c = NRBaseUIViewController::create<NRiPadMapViewController>();
  c->dataType_ = dataType;
  c->mapEntry_ = mapEntry;
  c->gender_ = 0;
  c->tweetType_ = 1;
  return c;
}

// Entry 2 has no centre yet: viewDidLoad starts a locate, and relocateSucceed fills the centre in.
std::shared_ptr<NRiPadMapViewController> NRiPadMapViewController::initWithDataType(int dataType) {
  return initWithDataType(dataType, 2);
}

std::shared_ptr<NRiPadMapViewController> NRiPadMapViewController::initWithDataType(int dataType, double latitude,
                                                                                   double longitude) {
  auto c = initWithDataType(dataType, 3);
  c->centerLatitude_ = latitude;
  c->centerLongitude_ = longitude;
  return c;
}

// Although only a point is given, the data type is 2, so the page also loads the users around it.
// The guest marker takes the place of the red pin that setupMapView adds for entries 1 and 3.
std::shared_ptr<NRiPadMapViewController> NRiPadMapViewController::initWithLatitude(double latitude, double longitude) {
  auto c = initWithDataType(2, 4);
  c->centerLatitude_ = latitude;
  c->centerLongitude_ = longitude;
  c->guestAnnotation_ = NRSimpleAnnotation::initWithLatitude(latitude, longitude);
  c->guestAnnotation_->setTitle(std::nullopt);
  c->guestAnnotation_->setType(2);
  return c;
}

// Builds the page from messages already loaded, so viewDidLoad sends no request for it. The tweet
// type becomes 0, since the supplied records may be of any kind and are shown as ordinary message
// annotations.
std::shared_ptr<NRiPadMapViewController> NRiPadMapViewController::initWithNeighbourMsg(
    const Records& records, const std::shared_ptr<NRDataGpsInfo>& location) {
  auto c = initWithDataType(1, 1);
  c->tweetType_ = 0;
  std::vector<std::shared_ptr<NRMapAnnotation>> docked;
  for (const auto& record : records) {
    // The limit counts annotations made, not records read, so records without a position do not
    // use it up.
    if (docked.size() >= kMaxSuppliedAnnotations) break;
    if (!record || !record->getisSelfHaveGps()) continue;
    docked.push_back(NRMapTweetAnnotation::initWithTweet(record));
  }
  if (const auto centre = suppliedListCentre(location, docked)) {
    c->centerLatitude_ = centre->latitude;
    c->centerLongitude_ = centre->longitude;
  }
  // The map view does not exist yet; setupMapView later puts the contents of this array on it.
  c->annotationArray_.assign(docked.begin(), docked.end());
  c->layoutAnnotations(docked);
  return c;
}

// Works like initWithNeighbourMsg, for users. The gender is kept because viewDidLoad hands it to
// the adapter and the toolbar, so that a later refresh asks with the filter of the supplied list.
std::shared_ptr<NRiPadMapViewController> NRiPadMapViewController::initWithNeighbourUser(
    const Accounts& accounts, const std::shared_ptr<NRDataGpsInfo>& location, int gender) {
  auto c = initWithDataType(2, 1);
  c->gender_ = gender;
  std::vector<std::shared_ptr<NRMapAnnotation>> docked;
  for (const auto& account : accounts) {
    if (docked.size() >= kMaxSuppliedAnnotations) break;
    if (account) docked.push_back(NRMapUserAnnotation::initWithAccount(account));
  }
  if (const auto centre = suppliedListCentre(location, docked)) {
    c->centerLatitude_ = centre->latitude;
    c->centerLongitude_ = centre->longitude;
  }
  c->annotationArray_.assign(docked.begin(), docked.end());
  c->layoutAnnotations(docked);
  return c;
}

// Moves the guest marker to a new point by replacing it. The old marker has to leave the map
// before its pointer is dropped, or nothing could remove it singly any more. Without a map view
// only the fields change, and setupMapView reads them later.
void NRiPadMapViewController::addPoiObjectWithLaitude(double latitude, double longitude) {
  if (mapView_ && guestAnnotation_) mapView_->removeAnnotation(guestAnnotation_);
  guestAnnotation_.reset();
  centerLatitude_ = latitude;
  centerLongitude_ = longitude;
  guestAnnotation_ = NRSimpleAnnotation::initWithLatitude(latitude, longitude);
  guestAnnotation_->setTitle(std::nullopt);
  guestAnnotation_->setType(2);
  if (mapView_) {
    mapView_->setCenterCoordinate({latitude, longitude}, true);
    mapView_->addAnnotation(guestAnnotation_);
  }
}

// ---- set-up ----

Rect NRiPadMapViewController::pageBounds() const {
  return const_cast<NRiPadMapViewController*>(this)->view()->bounds();
}

// Sets the page up in a fixed order: adapter and filters, state, map, bars, and the first request
// last. The result callbacks use mapView_ without checking it and give touches back to the bars,
// so these have to exist before an answer can come.
void NRiPadMapViewController::viewDidLoad() {
  NRBaseUIViewController::viewDidLoad();
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* key = static_cast<const void*>(static_cast<NRBaseUIViewController*>(this));
  // The callbacks below capture the page weakly. A strong reference held by the notification
  // centre would keep the page alive, and the destructor that removes the observers would never
  // run.
  std::weak_ptr<NRiPadMapViewController> weak = self();
  center.addObserver(key, kNotificationRightRemoved, [weak](const pf::core::Notification&) {
    if (auto c = weak.lock()) c->rightViewRemoved();
  });

  // The filter goes into the shared adapter before any request, because the adapter may still hold
  // the setting of an earlier page. Data type 0 leaves aroundAdapter_ empty.
  if (dataType_ == 2) {
    auto adapter = NRMapAroundUserAdapter::instance();
    adapter->setGender(gender_);
    aroundAdapter_ = adapter;
  } else if (dataType_ == 1) {
    auto adapter = NRMapAroundTweetAdapter::instance();
    adapter->setTweetType(tweetType_);
    aroundAdapter_ = adapter;
  }

  shouldResponseToRotate_ = true;
  isOrientationRotating_ = isRightSideViewOpening_ = isRightSideViewChanging_ = false;
  // A value that marks the absence of a selection, so that 0,0 is not taken for a selected place.
  selectedAnnotationLatitude_ = selectedAnnotationLongitude_ = kNoSelection;
  userLocation_ = {0, 0};
  maxLongitudeDelta_ = portrait(statusBarOrientation()) ? kPortraitMaxLongitudeDelta : kLandscapeMaxLongitudeDelta;
  view()->setFrame(fullAreaForOrientation(statusBarOrientation()));
  view()->setClipsToBounds(true);
  view()->setBackgroundColor(pf::gfx::Color::whiteLevel(0.85));
  showMode_ = 0;

  setupMapView();
  if (NRMapHotSpotController::sharedInstance()->needShowHotSpot()) setupHotSpotNavigationBar();
  center.addObserver(key, kNotificationForPushBannerLbsMsgChanged, [weak](const pf::core::Notification&) {
    if (auto c = weak.lock()) c->hotSpotBannerChanged();
  });
  // Records that came later (asked again at ↻, or read for banners seen
  // before) bring the bar too.
  center.addObserver(key, kNotificationForMapHotSpotsReady, [weak](const pf::core::Notification&) {
    if (auto c = weak.lock()) c->hotSpotBannerChanged();
  });

  toolbar_ = NRMapToolbar::initWithFrame(Rect(20, 10, 340, 56), self());
  // The toolbar counts its types from zero: data type 1 is its 0 and data type 2 its 1.
  // annotationTypeChanged translates back the same way.
  if (dataType_ == 1) {
    toolbar_->setToolbarAnnotationType(0);
    toolbar_->setToolbarTweetFilter(tweetType_);
  } else if (dataType_ == 2) {
    toolbar_->setToolbarAnnotationType(1);
    toolbar_->setToolbarGenderFilter(gender_);
  }
  view()->addSubview(toolbar_);
  // The flexible top margin keeps the bar at a fixed distance from the bottom edge: on a page 768
  // high it starts at 418 and ends at 599.
  toolbarExt_ = NRMapToolbarExt::initWithFrame(Rect(16, pageBounds().maxY() - 350, 49, 181), self());
  toolbarExt_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleTopMargin);
  view()->addSubview(toolbarExt_);

  setupAircraftView();
  setupTravelGuideView();
  auto closeImage = pf::gfx::imageNamed("img_detail_close.png");
  const pf::gfx::Size closeSize = closeImage ? closeImage->size() : pf::gfx::Size{48, 48};
  closeButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  closeButton_->setImage(closeImage, pf::ui::kControlStateNormal);
  closeButton_->setImage(pf::gfx::imageNamed("img_detail_close_highlight.png"), pf::ui::kControlStateHighlighted);
  // Leaves two points to the right edge: with the fallback size of 48 on a page 1024 wide, the
  // button starts at 974. The flexible left margin keeps that gap when the width changes.
  closeButton_->setFrame(Rect(pageBounds().size.width - closeSize.width - 2, 0, closeSize.width, closeSize.height));
  closeButton_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin);
  closeButton_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto c = weak.lock()) c->onCloseButtonClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  view()->addSubview(closeButton_);

  // A plain map has nothing to load, so it gets neither a radar nor a request.
  if (dataType_ == 0) return;
  auto adapter = aroundAdapter();
  switch (mapEntry_) {
    case 1:
      // The supplied list is already on the map, so no answer will come to hide the radar; the
      // delayed call does it instead. It is filed under radarDelayKey_ so that closing the page
      // can cancel it.
      showRadarView();
      pf::core::performAfterDelay(
          radarDelayKey_.get(),
          [weak] {
            if (auto c = weak.lock()) c->hideRadarView();
          },
          kRadarHideDelay);
      break;
    case 2:
      if (adapter) {
        adapter->setDelegate(self());
        adapter->reLocateAndRefresh();
      }
      isRelocating_ = true;
      // The bars stay locked while the first locate runs. relocateSucceed, relocateFailed and
      // placeLookupFailed each unlock them.
      setBarsTakeTouches(false);
      break;
    case 3:
    case 4:
      showRadarView();
      if (adapter) {
        adapter->setDelegate(self());
        // The centre is known here, so the locate step is skipped and the list is asked for
        // directly.
        adapter->refreshWithLatitude(centerLatitude_, centerLongitude_);
      }
      break;
    default:
      break;
  }
}

// Creates the map and gives it the content its entry mode already has. Entry 2 with a list type
// gets neither pin nor region here, since its centre is unknown until relocateSucceed.
void NRiPadMapViewController::setupMapView() {
  mapView_ = std::make_shared<pf::map::MapView>(pageBounds());
  mapView_->setDelegate(std::static_pointer_cast<pf::map::MapViewDelegate>(self()));
  mapView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  // No long press on this map.
  if (auto press = mapView_->longPressRecognizer()) mapView_->removeGestureRecognizer(press);
  mapView_->removeAnnotations(mapView_->annotations());
  // Holds the supplied annotations for entry 1 and is empty for the entries that load their list
  // later.
  mapView_->addAnnotations(annotationArray_);
  const pf::map::Coordinate centre{centerLatitude_, centerLongitude_};
  if (mapEntry_ == 4) {
    if (guestAnnotation_) mapView_->addAnnotation(guestAnnotation_);
    // Entry 4 opens close to its point with a fixed span, whereas entries 1 and 3 fit the region
    // through adjustMapRegion.
    mapView_->setRegion({centre, {0.01, 0.01}}, true);
  } else if (mapEntry_ != 2 && (dataType_ == 1 || dataType_ == 2)) {
    addRedPinAt(centre);
    adjustMapRegion();
  } else if (dataType_ == 0) {
    mapView_->setRegion({centre, {0.01, 0.01}}, true);
  }
  view()->addSubview(mapView_);
  auto strip = std::make_shared<pf::ui::View>(Rect(0, 0, 2, pageBounds().size.height));
  strip->setBackgroundColor(pf::gfx::Color::rgba(1, 1, 1, 0.5));
  strip->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  mapView_->addSubview(strip);
  setupCenterView();
}

// Adds a marker of type 1; the guest marker uses type 2. A pin already on the map stays, so the
// callers that locate again empty the map first through clearAndReset.
void NRiPadMapViewController::addRedPinAt(pf::map::Coordinate coordinate) {
  auto pin = NRSimpleAnnotation::initWithLatitude(coordinate.latitude, coordinate.longitude);
  pin->setType(1);
  mapView_->addAnnotation(pin);
}

// ---- queries ----

bool NRiPadMapViewController::isTravelling() const { return paperAircraft_ && paperAircraft_->mode() != 0; }

void NRiPadMapViewController::setBarsTakeTouches(bool take) {
  if (toolbar_) toolbar_->setUserInteractionEnabled(take);
  if (toolbarExt_) toolbarExt_->setUserInteractionEnabled(take);
}

// Stops whatever the current adapter has under way and detaches the page. The adapter itself stays
// in place, so a caller that wants a new request has to set the delegate again.
void NRiPadMapViewController::resetAroundAdapter() {
  auto adapter = aroundAdapter();
  if (!adapter) return;
  adapter->cancelTravel();
  adapter->cancelLocate();
  adapter->cancelRefresh();
  adapter->cancelRemoveLocation();
  adapter->removeDelegate(this);
}

// Empties the page and cancels running requests together, so that a late answer for the old query
// cannot fill the map again.
void NRiPadMapViewController::clearAndReset() {
  annotationArray_.clear();
  if (mapView_) mapView_->removeAnnotations(mapView_->annotations());
  resetAroundAdapter();
}

void NRiPadMapViewController::setAdapter(const std::shared_ptr<NRMapAroundAnnotationProtocol>& adapter) {
  aroundAdapter_ = adapter;
}

// Asks for a new list around the point the map shows now, which may have been dragged away from
// the old centre. It is the last step of the type, filter and refresh commands, after each of them
// has cleared the old state.
void NRiPadMapViewController::queryAroundMapCenter() {
  auto adapter = aroundAdapter();
  if (mapEntry_ == 2 && placeUnknown_) {
    // The map's centre is no place of the user's: the device is located
    // again (the service may be back), and the list comes around it.
    hideRadarView();
    hideUnknownPlace();
    if (adapter) {
      adapter->setDelegate(self());
      adapter->reLocateAndRefresh();
    }
    // Returns without reading the map's centre: the stored centre keeps its value until
    // relocateSucceed replaces it.
    isRelocating_ = true;
    return;
  }
  const auto centre = mapView_->centerCoordinate();
  if (adapter) {
    adapter->setDelegate(self());
    adapter->refreshWithLatitude(centre.latitude, centre.longitude);
  }
  centerLatitude_ = centre.latitude;
  centerLongitude_ = centre.longitude;
}

void NRiPadMapViewController::annotationTypeChanged(int type) {
  // Ignored during a trip, because clearAndReset below would cancel it.
  if (isTravelling()) return;
  // Has to come before the adapter is switched: it cancels the requests of the current adapter,
  // which would otherwise be out of reach afterwards.
  clearAndReset();
  showRadarView();
  if (type == 0) {
    // The filter chosen earlier is kept on the page and handed over again, so switching between
    // messages and users does not lose it.
    auto adapter = NRMapAroundTweetAdapter::instance();
    adapter->setTweetType(tweetType_);
    setAdapter(adapter);
    dataType_ = 1;
  } else if (type == 1) {
    auto adapter = NRMapAroundUserAdapter::instance();
    adapter->setGender(gender_);
    setAdapter(adapter);
    dataType_ = 2;
  }
  queryAroundMapCenter();
}

void NRiPadMapViewController::tweetTypeChanged(int type) {
  if (isTravelling()) return;
  clearAndReset();
  showRadarView();
  tweetType_ = type;
  if (auto adapter = aroundAdapter()) {
    // clearAndReset has just taken the page off as delegate, so it is put back. The new type must
    // be set before queryAroundMapCenter, since the adapter reads it when it builds the request.
    adapter->setDelegate(self());
    adapter->setTweetType(type);
  }
  queryAroundMapCenter();
}

// Follows the same steps as tweetTypeChanged. The gender is stored on the page as well, so that
// annotationTypeChanged can pass it to the user adapter later.
void NRiPadMapViewController::genderTypeChanged(int gender) {
  if (isTravelling()) return;
  clearAndReset();
  showRadarView();
  gender_ = gender;
  if (auto adapter = aroundAdapter()) {
    adapter->setDelegate(self());
    adapter->setGender(gender);
  }
  queryAroundMapCenter();
}

void NRiPadMapViewController::refreshBtnClicked() {
  if (isTravelling()) return;
  if (hotSpotNaviBar_) hotSpotNaviBar_->loadLackingThumbnails();
  // Hot spots whose records did not come (the service away) are asked for
  // again; the bar comes with them.
  NRMapHotSpotController::sharedInstance()->askAgainForMissingRecords();
  // Comes before the new query; the other way round, it would cancel the request just sent.
  clearAndReset();
  hideCenterView();
  showRadarView();
  queryAroundMapCenter();
}

// Always locates the device again, whereas refreshBtnClicked normally keeps to the map's centre.
// The radar is not shown yet: relocateSucceed brings it up when the list request follows.
void NRiPadMapViewController::relocateBtnClicked() {
  if (isTravelling()) return;
  clearAndReset();
  hideCenterView();
  hideUnknownPlace();
  if (auto adapter = aroundAdapter()) {
    adapter->setDelegate(self());
    adapter->reLocateAndRefresh();
  }
  isRelocating_ = true;
}

void NRiPadMapViewController::filterBtnClicked() {
  if (toolbar_) toolbar_->presentGenderSelectionModalViewInView(view());
}

// Goes to the user adapter even while the page shows messages, so the page sets itself as delegate
// there as well as on its current adapter.
void NRiPadMapViewController::removeUserLocation() {
  auto users = NRMapAroundUserAdapter::instance();
  users->setDelegate(self());
  users->removeLocation(NRConfig::unOfCurrentUser());
}

// ---- adapter results ----

void NRiPadMapViewController::refreshAroundAnnotationsFinish() {
  isRelocating_ = false;
  hideRadarView();
  if (portrait(statusBarOrientation()) && showMode_ == 1)
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForDisappearSecondPageWhenPortrait);
  auto adapter = aroundAdapter();
  if (!adapter) return;
  // The page detaches after each answer, which is why every new request sets the delegate first.
  adapter->removeDelegate(this);
  std::vector<std::shared_ptr<NRMapAnnotation>> result = adapter->getAnnotations();
  // An empty list leaves the notice standing, so a page whose place is unknown does not turn into
  // a bare map without an explanation.
  if (!result.empty()) hideUnknownPlace();
  annotationArray_.assign(result.begin(), result.end());
  mapView_->addAnnotations(annotationArray_);
  layoutAnnotations(result);
  adjustMapRegion();
  // Messages pop up by themselves only for picture messages on the full-size map. A running
  // sequence is stopped first, because it belongs to the previous annotations.
  if (showMode_ == 0 && dataType_ == 1 && tweetType_ == 1) {
    stopPopUpFullMsgForAnnotations();
    startPopUpFullMsgForAnnotations();
  }
  setBarsTakeTouches(true);
}

void NRiPadMapViewController::refreshAroundAnnotationsFailed(std::int32_t code) {
  isRelocating_ = false;
  hideRadarView();
  if (auto adapter = aroundAdapter()) adapter->removeDelegate(this);
  // Code -10002 selects the time-out text; every other code gets the general network text.
  showTip(code == -10002 ? "str_net_over_time_retry" : "str_net_error_retry", false);
  setBarsTakeTouches(true);
}

void NRiPadMapViewController::relocateSucceed(pf::map::Coordinate coordinate) {
  // The adapter passes 0,0 when the service gave no position, so that pair is treated like an
  // invalid coordinate. A latitude of 0 with another longitude still passes.
  if (pf::map::isValidCoordinate(coordinate) && !(coordinate.latitude == 0 && coordinate.longitude == 0)) {
    userLocation_ = coordinate;
    centerLatitude_ = coordinate.latitude;
    centerLongitude_ = coordinate.longitude;
    mapView_->setCenterCoordinate(coordinate, false);
    addRedPinAt(coordinate);
    hideUnknownPlace();
    placeUnknown_ = false;
  } else {
    showUnknownPlace();
    placeUnknown_ = true;
  }
  // Shown in both cases, because the adapter goes on to ask for the list right after this call,
  // even when the place is unknown.
  showRadarView();
  setBarsTakeTouches(true);
}

// Ends a locate that gave no device position. Codes -4002 to -4004 show a short tip, -4000 and
// -4001 an alert that has to be confirmed, and the remaining ones, apart from -4005, the general
// network tip. placeUnknown_ is set for all of them, so on entry 2 the next refresh or filter
// change locates again.
void NRiPadMapViewController::relocateFailed(std::int32_t code) {
  isRelocating_ = false;
  userLocation_ = {0, 0};
  placeUnknown_ = true;
  if (auto adapter = aroundAdapter()) adapter->removeDelegate(this);
  // Another observer that took the location request over (-4005) leaves
  // the page silent; every other failure leaves the place unknown.
  if (code != -4005) showUnknownPlace();
  if (code == -4005) {
    // Nothing to say.
  } else if (code == -4004 || code == -4003 || code == -4002) {
    showTip("str_no_location_error", false);
  } else if (code == -4001 || code == -4000) {
    auto alert = std::make_shared<pf::ui::AlertView>(localized("str_location_error"),
                                                     localized("str_location_area_error_tip"),
                                                     std::weak_ptr<pf::ui::AlertViewDelegate>(),
                                                     localized("str_comfirm"), std::vector<std::string>{});
    alert->show();
  } else {
    showTip("str_net_error_retry", false);
  }
  // Also reached after the silent code; otherwise bars locked by viewDidLoad would stay dead.
  setBarsTakeTouches(true);
}

void NRiPadMapViewController::placeLookupFailed(std::int32_t code) {
  // The device was located; the service did not give its place (away or
  // paused). Said as a failed load, and the place stays unknown, so that the
  // refresh and the filters locate again.
  isRelocating_ = false;
  userLocation_ = {0, 0};
  placeUnknown_ = true;
  if (auto adapter = aroundAdapter()) adapter->removeDelegate(this);
  hideRadarView();
  showUnknownPlace("Load fail");
  showTip(code == kLBSErrorTimeOut ? "str_net_over_time_retry" : "str_net_error_retry", false);
  setBarsTakeTouches(true);
}

// Creates the label on first use and keeps it for later calls. The text is set every time, since a
// failed lookup and a failed locate show different words on the same label.
void NRiPadMapViewController::showUnknownPlace(const char* key) {
  if (!unknownPlaceLabel_) {
    unknownPlaceLabel_ = std::make_shared<pf::ui::Label>(pf::gfx::Rect(0, 0, 300, 44));
    unknownPlaceLabel_->setFont(pf::gfx::Font::systemFont(20));
    unknownPlaceLabel_->setTextColor(pf::gfx::Color::whiteLevel(0.2));
    unknownPlaceLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
    unknownPlaceLabel_->setBackgroundColor(pf::gfx::Color::white().withAlpha(0.85));
    unknownPlaceLabel_->layer()->setCornerRadius(6);
    unknownPlaceLabel_->setClipsToBounds(true);
    // Lets touches through to the map below, so that it can still be dragged under the notice.
    unknownPlaceLabel_->setUserInteractionEnabled(false);
    unknownPlaceLabel_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin | pf::ui::kAutoresizingFlexibleRightMargin |
                                            pf::ui::kAutoresizingFlexibleTopMargin | pf::ui::kAutoresizingFlexibleBottomMargin);
  }
  unknownPlaceLabel_->setText(localized(key));
  const Rect page = pageBounds();
  unknownPlaceLabel_->setCenter({page.size.width / 2, page.size.height / 2});
  // Over the map, under the toolbars and the close button.
  if (mapView_ && mapView_->superview() == view())
    view()->insertSubviewAbove(unknownPlaceLabel_, mapView_);
  else
    view()->addSubview(unknownPlaceLabel_);
}

void NRiPadMapViewController::hideUnknownPlace() {
  // Only takes the label off the page; showUnknownPlace puts the same object back when needed.
  if (unknownPlaceLabel_) unknownPlaceLabel_->removeFromSuperview();
}

// Closes the page once the user's location is gone. This runs inside a callback of the user
// adapter, which cleanBeforePopViewController frees; the adapter holds a reference to itself for
// that time.
void NRiPadMapViewController::removeUserLocationDidFinish() {
  // Leaving the navigation stack may drop the last outside reference to the page, and the code
  // below still runs after that.
  auto keep = self();
  NRMapAroundUserAdapter::instance()->removeDelegate(this);
  if (mapView_) mapView_->removeAnnotations(mapView_->annotations());
  showTip("str_clear_address_success", true);
  const int entry = mapEntry_;
  // Cleaning comes before the pop, so timers and requests are stopped by the time the page leaves
  // the screen.
  cleanBeforePopViewController();
  auto nav = navigationController();
  if (nav) UINavigationControllerCustomAnimation::popViewControllerCustomAnimated(*nav);
  // Only a page opened from a supplied list also switches the top page, whose nearby list would
  // still come from before the removal.
  if (entry != 1) return;
  if (auto major = std::dynamic_pointer_cast<NRMajorViewController>(NRBaseUIViewController::topPage()))
    major->switchToHallHottopic();
}

void NRiPadMapViewController::removeUserLocationFailed() {
  NRMapAroundUserAdapter::instance()->removeDelegate(this);
  showTip("str_clear_address_failed", false);
}

// The tips view is shared, so a tip still showing is hidden before the new one appears. The key is
// looked up in the localized texts.
void NRiPadMapViewController::showTip(const char* key, bool finished) {
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  if (finished)
    tips->showFinishTips(localized(key), 1.0, false);
  else
    tips->showFailedTips(localized(key), 1.0, false);
}

// ---- closing ----

void NRiPadMapViewController::onCloseButtonClicked() {
  // Keeps the page alive until the end of the method, as the pop may release it.
  auto keep = self();
  if (mapView_) mapView_->removeAnnotations(mapView_->annotations());
  cleanBeforePopViewController();
  if (auto nav = navigationController()) UINavigationControllerCustomAnimation::popViewControllerCustomAnimated(*nav);
}

// Must run before the page is popped. Requests are cancelled while the adapter can still be
// reached, then the page's reference is dropped and both singletons are freed, since switching
// types may have created either one. Afterwards aroundAdapter_ is empty, so the page can load
// nothing more.
void NRiPadMapViewController::cleanBeforePopViewController() {
  resetAroundAdapter();
  aroundAdapter_.reset();
  NRMapAroundTweetAdapter::freeInstance();
  NRMapAroundUserAdapter::freeInstance();
  NRMapAnimationToolkit::cleanInstanceAlpha();
  NRMapAnimationToolkit::cleanInstanceBravo();
  NRMapAnimationToolkit::cleanInstanceCharlie();
  if (revolverTimer_) revolverTimer_->invalidate();
  revolverTimer_.reset();
  stopCenterTimer();
  isCenterIndicatorEnabled_ = false;
  // Drops the pending radar call of entry 1, which would otherwise still fire during the closing
  // animation.
  pf::core::cancelPreviousPerformRequests(radarDelayKey_.get());
}

// ---- background and rotation ----

void NRiPadMapViewController::serviceDidEnterBackGround() {
  hideRadarView();
  restoreLayerForAnimation();
  NRBaseUIViewController::serviceDidEnterBackGround();
}

// The base class comes back first; only then is the animation layer restored and the region fitted
// again, as the page may have been turned while it was in the background.
void NRiPadMapViewController::serviceWillEnterForeground() {
  NRBaseUIViewController::serviceWillEnterForeground();
  restoreLayerForAnimation();
  adjustMapRegion();
  pf::ui::ViewController::attemptRotationToDeviceOrientation(0);
}

void NRiPadMapViewController::viewWillLayoutSubviews() {
  // Layout is passed to the base class only while the flag is set, so clearing it holds the page's
  // layout still.
  if (shouldResponseToRotate_) NRBaseUIViewController::viewWillLayoutSubviews();
}

void NRiPadMapViewController::willRotateToInterfaceOrientation(int orientation, double duration) {
  // Stays set from here until the end of didRotateFromInterfaceOrientation, marking the whole turn
  // for code that runs in between.
  isOrientationRotating_ = true;
  NRBaseUIViewController::willRotateToInterfaceOrientation(orientation, duration);
  if (rawImageView_) rawImageView_->willRotateToInterfaceOrientation(orientation);
  // A map narrowed by the side view has its own limit in both orientations; otherwise the limit
  // follows the orientation being turned to, not the current one.
  if (showMode_ == 1)
    maxLongitudeDelta_ = kShrunkMaxLongitudeDelta;
  else
    maxLongitudeDelta_ = portrait(orientation) ? kPortraitMaxLongitudeDelta : kLandscapeMaxLongitudeDelta;
}

void NRiPadMapViewController::willAnimateRotationToInterfaceOrientation(int orientation, double duration) {
  NRBaseUIViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
  // Comes first because everything below measures the page through pageBounds.
  view()->setFrame(fullAreaForOrientation(orientation));
  // The pager has taken the page's new size: its pages follow.
  if (rawImageView_) rawImageView_->willAnimateRotationToInterfaceOrientation(orientation);
  Rect frame = pageBounds();
  // While the side view is open the map takes the new height but keeps its narrow width.
  if (showMode_ == 1) frame.size.width = kShrunkWidth;
  mapView_->setFrame(frame);
  // Follows the map's new frame, since the bar is laid out from the map's bounds.
  if (hotSpotNaviBar_) hotSpotNaviBar_->reLayoutWithMapsBounds(mapView_->bounds());
  centerRadarView();
  resetCenterView();
}

void NRiPadMapViewController::didRotateFromInterfaceOrientation(int fromOrientation) {
  NRBaseUIViewController::didRotateFromInterfaceOrientation(fromOrientation);
  // With the side view open, the selected annotation is centred again, but only if it is still
  // within the visible part of the map.
  if (showMode_ == 1)
    if (auto selected = selectedAnnotationInMapRect(mapView_->visibleMapRect()))
      centerMapWithAnnotation(selected, true, true);
  if (toolbar_) toolbar_->willRotateToFitInView(view());
  if (toolbarExt_) toolbarExt_->willRotateToFitInView(view());
  // Cleared last, so that the centring and the toolbar layout above still count as part of the
  // rotation.
  isOrientationRotating_ = false;
}

// ---- the page factory ----

void NRiPadMapViewController::registerWithPageFactory() {
  // The hall's nearby tabs hand the root page their list in the form this
  // page reads.
  NRHallNearbyList::setMaker([](const NRHallNearbyList::Users& users, const NRHallNearbyList::Messages& messages) {
    // The list travels as a plain object, so the sender does not need to know the map's type; the
    // factory function below casts it back.
    auto list = std::make_shared<NRMapNeighbourList>();
    list->accounts = users;
    list->records = messages;
    return std::static_pointer_cast<pf::core::Object>(list);
  });
  NRPageFactory::registerScreen(
      static_cast<int>(NRScreenKind::Map), [](const NRScreenRequest& r) -> std::shared_ptr<pf::ui::ViewController> {
        // A supplied list takes precedence over coordinates. If it is of another type, or the data
        // type is neither 1 nor 2, no page is made, rather than one without its list.
        if (r.neighbours) {
          const auto location = std::dynamic_pointer_cast<NRDataGpsInfo>(r.location);
          auto list = std::dynamic_pointer_cast<NRMapNeighbourList>(r.neighbours);
          if (!list) return nullptr;
          if (r.dataType == 1) return initWithNeighbourMsg(list->records, location);
          if (r.dataType == 2) return initWithNeighbourUser(list->accounts, location, r.gender);
          return nullptr;
        }
        // The coordinates are optional values, so a given 0 counts as present. For example, type 0
        // at 31,121 opens entry 4 with a guest marker, type 2 at the same point opens entry 3, and
        // type 1 without a point opens entry 2 and locates the device.
        if (r.dataType == 0 && r.latitude && r.longitude) return initWithLatitude(*r.latitude, *r.longitude);
        if (r.latitude && r.longitude) return initWithDataType(r.dataType, *r.latitude, *r.longitude);
        return initWithDataType(r.dataType);
      });
  NRPageFactory::registerScreen(
      static_cast<int>(NRScreenKind::MapGuide), [](const NRScreenRequest& r) -> std::shared_ptr<pf::ui::ViewController> {
        // For the guide, the neighbours field carries the map page itself instead of a list;
        // without it no guide is created.
        auto map = std::dynamic_pointer_cast<pf::ui::ViewController>(r.neighbours);
        if (!map) return nullptr;
        return NRMapUserGuideController::initWithMapVC(map);
      });
}
