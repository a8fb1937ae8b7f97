/*
 * Makes a pin with a fixed coordinate and a localized title looked up once, at construction.
 */
#include "map/NRSimpleAnnotation.h"

#include "pf/core/Bundle.h"

std::shared_ptr<NRSimpleAnnotation> NRSimpleAnnotation::initWithLatitude(double latitude, double longitude) {
  return std::make_shared<NRSimpleAnnotation>(latitude, longitude);
}

NRSimpleAnnotation::NRSimpleAnnotation(double latitude, double longitude) : coordinate_{latitude, longitude} {
  auto bundle = pf::core::Bundle::mainBundle();
  // Without a main bundle the key itself becomes the title, so it is never unset here.
  title_ = bundle ? bundle->localizedStringForKey("str_map_current_location") : std::string("str_map_current_location");
}

NRSimpleAnnotation::~NRSimpleAnnotation() = default;
