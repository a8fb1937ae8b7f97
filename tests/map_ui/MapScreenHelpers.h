#pragma once
// Helpers of the map page's tests: the kinds of annotation, the bundle's
// texts and the side of the square the map shows.
#include "MapScreenTestSupport.h"

#include <algorithm>
#include <optional>

#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRRightSideView.h"
#include "map/NRMapPicTweetAnnotation.h"
#include "pf/ui/Layer.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "map/NRMapEventBlockButton.h"
#include "map/NRMapTravelDestAnnotation.h"
#include "map/NRMapTweetAnnotation.h"
#include "map/NRMapUserAnnotation.h"
#include "map/NRSimpleAnnotation.h"
#include "map_ui/NRMapAircraftView.h"
#include "map_ui/NRMapNeighbourList.h"
#include "map_ui/NRMapToolbar.h"
#include "map_ui/NRMapToolbarExt.h"
#include "map_ui/NRRadarView.h"
#include "pf/core/Bundle.h"
#include "pf/map/AnnotationView.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pictures_ui/NRRawImageView.h"

namespace map_screen_test {
namespace {

inline bool isUser(const std::shared_ptr<pf::map::Annotation>& a) { return bool(std::dynamic_pointer_cast<NRMapUserAnnotation>(a)); }
inline bool isPin(const std::shared_ptr<pf::map::Annotation>& a) { return bool(std::dynamic_pointer_cast<NRSimpleAnnotation>(a)); }
inline std::string text(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key, ""); }

// The side of the fitted square, in metres, from the shown latitude span.
inline double shownSideMetres(const pf::map::MapView& map) {
  const auto r = map.region();
  const auto top = pf::map::mapPointForCoordinate({r.center.latitude + r.span.latitudeDelta / 2, r.center.longitude});
  const auto bottom = pf::map::mapPointForCoordinate({r.center.latitude - r.span.latitudeDelta / 2, r.center.longitude});
  return (bottom.y - top.y) / pf::map::mapPointsPerMeterAtLatitude(r.center.latitude);
}

}  // namespace
}  // namespace map_screen_test
