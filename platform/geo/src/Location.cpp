/*
 * Constructors that store the given values without range checks; the two-number form sets the
 * coordinate alone, the other also takes altitude, accuracies and time.
 */
#include "pf/geo/Location.h"

namespace pf::geo {

Location::Location(double latitude, double longitude) : coordinate_{latitude, longitude} {}

Location::Location(Coordinate coordinate, double altitude, double horizontalAccuracy,
                   double verticalAccuracy, std::optional<pf::core::Date> timestamp)
    : coordinate_(coordinate),
      altitude_(altitude),
      horizontalAccuracy_(horizontalAccuracy),
      verticalAccuracy_(verticalAccuracy),
      timestamp_(timestamp) {}

}  // namespace pf::geo
