/*
 * Gives the map's annotation views a common base that clips its content to its bounds and holds
 * its delegate weakly, so a view doesn't keep the delegate alive.
 */
#include "map_ui/NRMapAnnotationBaseView.h"

#include <cmath>

#include "map_ui/NRMapAnnotationProtocol.h"

NRMapAnnotationProtocol::~NRMapAnnotationProtocol() = default;

NRMapAnnotationBaseView::NRMapAnnotationBaseView(std::shared_ptr<pf::map::Annotation> annotation,
                                                 std::string reuseIdentifier,
                                                 std::weak_ptr<NRMapAnnotationProtocol> delegate)
    : pf::map::AnnotationView(std::move(annotation), std::move(reuseIdentifier)), delegate_(std::move(delegate)) {
  setClipsToBounds(true);
}

NRMapAnnotationBaseView::~NRMapAnnotationBaseView() = default;

// Rounds up to whole points: 92.5 becomes 93.
double NRMapAnnotationBaseView::ceilPoints(double x) { return std::ceil(x); }
