#pragma once
// The full-screen map page: nearby messages (data type 1) or nearby users
// (data type 2) around the device (entry mode 2), around a point (mode 3),
// from a list another page supplies (mode 1), or around a single position
// shown by a green pin (mode 4). The toolbar switches kind and filter, the
// side buttons refresh around the map's centre, relocate and clear the
// user's own published place; a refresh button shows in the middle after
// every move of the map. Results are docked on the grid and framed by the
// largest square (3 km down to 100 m) that holds few enough of them; the
// zoom is limited per orientation. Taps inside annotation views open the
// right panel, the web panel or the full-size viewer, shrinking the map
// beside the panel. The paper plane at the lower right starts a trip; the
// hot-spot bar at the bottom moves the map to a hot spot; a radar turns
// while a query runs.
//
// Shared adapters, toolkits and the hot-spot controller hold this page
// weakly. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_shell_ui/NRBaseUIViewController.h"
#include "app_shell_ui/NRScreenPage.h"
#include "map_ui/NRMapAircraftTouchDelegate.h"
#include "map_ui/NRMapAnimationToolkitDelegate.h"
#include "map_ui/NRMapAnnotationProtocol.h"
#include "map_ui/NRMapAroundAnnotationDelegate.h"
#include "map_ui/NRMapHotSpotItemDelegate.h"
#include "map_ui/NRMapToolbarDelegate.h"
#include "pf/map/MapView.h"

namespace pf::core {
class Timer;
}
namespace pf::ui {
class Button;
class ImageView;
class Label;
class Layer;
}  // namespace pf::ui
class NRDataGpsInfo;
class NRDataMsgRecord;
class NRDataSimpleAccount;
class NRMapAircraftView;
class NRMapAnnotation;
class NRMapAnnotationBaseView;
class NRMapAroundAnnotationProtocol;
class NRMapEventBlockButton;
class NRMapHotSpotNavigationBar;
class NRMapToolbar;
class NRMapToolbarExt;
class NRRadarView;
class NRRawImageView;
class NRRawImageViewDelegate;
class NRSimpleAnnotation;

class NRiPadMapViewController : public NRBaseUIViewController,
                                public NRScreenPage,
                                public pf::map::MapViewDelegate,
                                public NRMapAnnotationProtocol,
                                public NRMapToolbarDelegate,
                                public NRMapAroundAnnotationDelegate,
                                public NRMapHotSpotItemDelegate,
                                public NRMapAnimationToolkitDelegate,
                                public NRMapAircraftTouchDelegate {
 public:
  static constexpr std::size_t kMaxSuppliedAnnotations = 100;
  static constexpr double kPortraitMaxLongitudeDelta = 61.875;
  static constexpr double kLandscapeMaxLongitudeDelta = 84.375;
  static constexpr double kShrunkMaxLongitudeDelta = 42.175;
  static constexpr double kShrunkWidth = 544;
  static constexpr double kRadarHideDelay = 3.0;
  static constexpr double kRevolverInterval = 5.0;
  static constexpr double kCenterViewTime = 2.0;
  static constexpr double kNoSelection = 1.7976931348623157e308;

  using Records = std::vector<std::shared_ptr<NRDataMsgRecord>>;
  using Accounts = std::vector<std::shared_ptr<NRDataSimpleAccount>>;
  using AnnotationList = std::vector<std::shared_ptr<pf::map::Annotation>>;

  // Creation (each through NRBaseUIViewController::create).
  static std::shared_ptr<NRiPadMapViewController> initWithDataType(int dataType, int mapEntry);
  static std::shared_ptr<NRiPadMapViewController> initWithDataType(int dataType);
  static std::shared_ptr<NRiPadMapViewController> initWithDataType(int dataType, double latitude, double longitude);
  static std::shared_ptr<NRiPadMapViewController> initWithLatitude(double latitude, double longitude);
  static std::shared_ptr<NRiPadMapViewController> initWithNeighbourMsg(const Records& records,
                                                                       const std::shared_ptr<NRDataGpsInfo>& location);
  static std::shared_ptr<NRiPadMapViewController> initWithNeighbourUser(const Accounts& accounts,
                                                                        const std::shared_ptr<NRDataGpsInfo>& location,
                                                                        int gender);
  // Registers the map screen and its guide with the page factory, and makes
  // the lists the hall's nearby tabs hand the root page the kind this page
  // reads.
  static void registerWithPageFactory();

  NRiPadMapViewController();  // use the factories
  ~NRiPadMapViewController() override;

  NRScreenKind screenKind() const override { return NRScreenKind::Map; }
  void addPoiObjectWithLaitude(double latitude, double longitude) override;

  // Life cycle.
  void viewDidLoad() override;
  void serviceDidEnterBackGround() override;
  void serviceWillEnterForeground() override;
  bool shouldAutorotateToInterfaceOrientation(int orientation) override { return shouldResponseToRotate_; }
  void viewWillLayoutSubviews() override;
  void willRotateToInterfaceOrientation(int orientation, double duration) override;
  void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;
  void didRotateFromInterfaceOrientation(int fromOrientation) override;
  void onCloseButtonClicked();
  void cleanBeforePopViewController();
  void resetAroundAdapter();

  // Toolbar commands.
  void annotationTypeChanged(int type) override;
  void tweetTypeChanged(int type) override;
  void genderTypeChanged(int gender) override;
  void filterBtnClicked() override;
  void refreshBtnClicked() override;
  void relocateBtnClicked() override;
  void removeUserLocation() override;

  // Adapter results.
  void refreshAroundAnnotationsFinish() override;
  void refreshAroundAnnotationsFailed(std::int32_t code) override;
  void relocateSucceed(pf::map::Coordinate coordinate) override;
  void relocateFailed(std::int32_t code) override;
  void placeLookupFailed(std::int32_t code) override;
  void travelSucceed() override;
  void travelFailed() override;
  void removeUserLocationDidFinish() override;
  void removeUserLocationFailed() override;

  // Region, zoom and annotations.
  void adjustMapRegion();
  void limitMapZoomLevel(pf::map::MapView& map);
  void layoutAnnotations(const std::vector<std::shared_ptr<NRMapAnnotation>>& annotations);
  void toShowAnnotationView(const std::shared_ptr<pf::map::AnnotationView>& view);
  void resortAnnotationViewInCoordinateZ();
  void startPopUpFullMsgForAnnotations();
  void stopPopUpFullMsgForAnnotations();
  void revolverTimerFired();
  std::shared_ptr<NRMapAnnotation> selectedAnnotation() const;
  std::shared_ptr<NRMapAnnotation> selectedAnnotationInMapRect(const pf::map::MapRect& rect) const;
  void centerMapWithAnnotation(const std::shared_ptr<pf::map::Annotation>& annotation, bool withSecondaryView,
                               bool animated);
  void setupCenterView();
  void showCenterView();
  void hideCenterView();
  void resetCenterView();
  void startCenterTimer();
  void stopCenterTimer();
  void shrinkMapView();
  void stretchMapView();
  void rightViewRemoved();

  // The map's reports.
  std::shared_ptr<pf::map::AnnotationView> viewForAnnotation(pf::map::MapView& map,
                                                             const std::shared_ptr<pf::map::Annotation>& a) override;
  void didAddAnnotationViews(pf::map::MapView& map,
                             const std::vector<std::shared_ptr<pf::map::AnnotationView>>& views) override;
  void didSelectAnnotationView(pf::map::MapView& map, const std::shared_ptr<pf::map::AnnotationView>& view) override;
  void didDeselectAnnotationView(pf::map::MapView& map,
                                 const std::shared_ptr<pf::map::AnnotationView>& view) override;
  void regionWillChange(pf::map::MapView& map, bool animated) override;
  void regionDidChange(pf::map::MapView& map, bool animated) override;

  // Taps inside annotation views.
  void videoClicked(const std::optional<std::string>& url, const AnnotationRef& annotation) override;
  void urlClicked(const std::optional<std::string>& url, const AnnotationRef& annotation) override;
  void imageClicked(const std::optional<std::string>& url, const std::shared_ptr<const pf::gfx::Image>& defaultImage,
                    const std::shared_ptr<NRDataMsgRecord>& hotSpotRecord, const AnnotationRef& annotation) override;
  void topicClicked(const std::optional<std::string>& topic, const std::shared_ptr<NRDataMsgRecord>& hotSpotRecord,
                    const AnnotationRef& annotation) override;
  void accountClicked(const std::optional<std::string>& accountId, const std::optional<std::string>& nickname,
                      const AnnotationRef& annotation) override;
  void accountClicked(const std::shared_ptr<NRDataSimpleAccount>& account, const AnnotationRef& annotation) override;
  void msgRecordClicked(const std::shared_ptr<NRDataMsgRecord>& record, const AnnotationRef& annotation) override;
  void picTweetClicked(const std::shared_ptr<NRDataMsgRecord>& record, const AnnotationRef& annotation) override;
  void dismissAnnotationView(const AnnotationRef& annotation) override;

  // The original-picture pager over the page (its delegate forwards here):
  // the nearby message records when showing messages, none otherwise; a
  // close deselects the selected annotation and removes the pager.
  std::vector<pf::core::ObjectRef> getMsgDataCacheForOriginalImageArray() const;
  void rawImageClosed();

  // The trip, the hot-spot bar and the radar.
  void setupAircraftView();
  void setupTravelGuideView();
  void switchToSwipeGuideView();
  void aircraftTouchBegin() override;
  void aircraftTouchEnd() override;
  void aircraftSwipeRecognized(int duration, int strength) override;
  void animationProgress(int step) override;
  void animationFinished(int step) override;
  void setupLayerForAnimation();
  void removeLayerForAnimation();
  void restoreLayerForAnimation();
  void setAccessoryViewEnabled(bool enabled);
  void setupHotSpotNavigationBar();
  void hotSpotBannerChanged();
  void hotSpotSelected(const std::shared_ptr<NRDataMsgRecord>& record) override;
  void showRadarView();
  void hideRadarView();
  void centerRadarView();
  // The word in the middle of the map while the device's place is unknown
  // (the locate failed or found nothing) and the map shows nothing else;
  // gone when a place is found, a list arrives or a new locate starts.
  // The word in the map's middle: no place for the device (无法定位), or,
  // with the failed-load key, a place the service could not give.
  void showUnknownPlace(const char* key = "str_location_error");
  void hideUnknownPlace();

  // State, for the screen's owner and tests.
  int dataType() const { return dataType_; }
  int mapEntry() const { return mapEntry_; }
  int showMode() const { return showMode_; }
  int gender() const { return gender_; }
  int tweetType() const { return tweetType_; }
  double centerLatitude() const { return centerLatitude_; }
  double centerLongitude() const { return centerLongitude_; }
  pf::map::Coordinate userLocation() const { return userLocation_; }
  double maxLongitudeDelta() const { return maxLongitudeDelta_; }
  bool isRelocating() const { return isRelocating_; }
  bool isPlaceUnknown() const { return placeUnknown_; }
  bool isRightSideViewChanging() const { return isRightSideViewChanging_; }
  pf::map::Coordinate selectedCoordinate() const { return {selectedAnnotationLatitude_, selectedAnnotationLongitude_}; }
  const AnnotationList& annotationArray() const { return annotationArray_; }
  const std::shared_ptr<NRSimpleAnnotation>& guestAnnotation() const { return guestAnnotation_; }
  std::shared_ptr<NRMapAroundAnnotationProtocol> aroundAdapter() const { return aroundAdapter_.lock(); }
  const std::shared_ptr<pf::map::MapView>& mapView() const { return mapView_; }
  const std::shared_ptr<NRMapToolbar>& toolbar() const { return toolbar_; }
  const std::shared_ptr<NRMapToolbarExt>& toolbarExt() const { return toolbarExt_; }
  const std::shared_ptr<pf::ui::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<pf::ui::ImageView>& centerView() const { return centerView_; }
  const std::shared_ptr<NRMapEventBlockButton>& centerButton() const { return centerButton_; }
  const std::shared_ptr<NRMapAircraftView>& paperAircraft() const { return paperAircraft_; }
  const std::shared_ptr<pf::ui::ImageView>& travelGuideView() const { return travelGuideView_; }
  const std::shared_ptr<pf::ui::View>& maskView() const { return maskView_; }
  const std::shared_ptr<NRRadarView>& radarView() const { return radarView_; }
  const std::shared_ptr<pf::ui::Label>& unknownPlaceLabel() const { return unknownPlaceLabel_; }
  const std::shared_ptr<NRRawImageView>& rawImageView() const { return rawImageView_; }
  const std::shared_ptr<NRMapHotSpotNavigationBar>& hotSpotNaviBar() const { return hotSpotNaviBar_; }
  const AnnotationList& revolverAnnotations() const { return revolverAnnotations_; }
  std::shared_ptr<NRMapAnnotationBaseView> lastPopUpView() const { return lastPopUpView_.lock(); }
  bool isCenterTimerRunning() const;

 private:
  void setupMapView();
  void putMapAndAircraftBack();
  void clearAndReset();
  void setAdapter(const std::shared_ptr<NRMapAroundAnnotationProtocol>& adapter);
  void setBarsTakeTouches(bool take);
  void queryAroundMapCenter();
  bool isTravelling() const;
  pf::gfx::Rect pageBounds() const;
  void addRedPinAt(pf::map::Coordinate coordinate);
  void selectAnnotation(const AnnotationRef& annotation, bool animated);
  void deselectSelected(bool animated);
  void openedPanelFor(const AnnotationRef& annotation, bool select);
  void showTip(const char* key, bool finished);
  void observeWebViewClose();
  pf::map::MapRect mapRectOfRegion(const pf::map::Region& region) const;
  std::shared_ptr<NRiPadMapViewController> self();

  int dataType_ = 0;
  int mapEntry_ = 2;
  int showMode_ = 0;
  int gender_ = 0;
  int tweetType_ = 1;
  double centerLatitude_ = 0;
  double centerLongitude_ = 0;
  pf::map::Coordinate userLocation_{0, 0};
  AnnotationList annotationArray_;
  std::shared_ptr<NRSimpleAnnotation> guestAnnotation_;
  std::weak_ptr<NRMapAroundAnnotationProtocol> aroundAdapter_;
  double maxLongitudeDelta_ = kLandscapeMaxLongitudeDelta;
  bool isRelocating_ = false;
  // The page around the device could not find the device's place (its
  // locating failed): the refresh and the filters locate again first.
  bool placeUnknown_ = false;
  bool isOrientationRotating_ = false;
  bool isRightSideViewOpening_ = false;
  bool isRightSideViewChanging_ = false;
  bool isCenterIndicatorEnabled_ = false;
  bool shouldResponseToRotate_ = true;
  bool isLimitingZoom_ = false;
  double selectedAnnotationLatitude_ = kNoSelection;
  double selectedAnnotationLongitude_ = kNoSelection;
  std::shared_ptr<pf::core::Timer> revolverTimer_;
  AnnotationList revolverAnnotations_;
  std::size_t firedTimes_ = 0;
  std::weak_ptr<NRMapAnnotationBaseView> lastPopUpView_;
  std::shared_ptr<pf::ui::ImageView> centerView_;
  std::shared_ptr<NRMapEventBlockButton> centerButton_;
  std::shared_ptr<pf::core::Timer> centerTimer_;
  std::shared_ptr<pf::map::MapView> mapView_;
  std::shared_ptr<pf::ui::Button> closeButton_;
  std::shared_ptr<NRMapToolbar> toolbar_;
  std::shared_ptr<NRMapToolbarExt> toolbarExt_;
  std::shared_ptr<NRMapHotSpotNavigationBar> hotSpotNaviBar_;
  std::shared_ptr<NRMapAircraftView> paperAircraft_;
  std::shared_ptr<pf::ui::ImageView> travelGuideView_;
  std::shared_ptr<pf::ui::Layer> scrollLayer_;
  std::shared_ptr<pf::ui::View> maskView_;
  std::shared_ptr<NRRadarView> radarView_;
  std::shared_ptr<pf::ui::Label> unknownPlaceLabel_;
  std::shared_ptr<int> radarDelayKey_ = std::make_shared<int>(0);
  std::shared_ptr<NRRawImageView> rawImageView_;
  std::shared_ptr<NRRawImageViewDelegate> rawImageOwner_;
};
