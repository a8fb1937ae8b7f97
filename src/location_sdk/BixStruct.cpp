#include "location_sdk/BixStruct.h"

namespace zlbs {

BixStruct::~BixStruct() = default;

}  // namespace zlbs
