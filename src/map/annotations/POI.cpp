/*
 * Creates a shared POI from a coordinate and defaults its destructor.
 */
#include "map/POI.h"

std::shared_ptr<POI> POI::initWithCoords(pf::map::Coordinate coordinate) { return std::make_shared<POI>(coordinate); }

POI::~POI() = default;
