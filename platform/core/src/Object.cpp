#include "pf/core/Object.h"

namespace pf::core {
Object::~Object() = default;
}
