/*
 * Supplies the out-of-line, defaulted destructor of the map annotation base class.
 */
#include "map/NRMapAnnotation.h"

NRMapAnnotation::~NRMapAnnotation() = default;
