#pragma once
// All 27 wire structures of namespace brisel.

#include "wire/AccountStructs.h"
#include "wire/DiscoveryStructs.h"
#include "wire/MessageStructs.h"
#include "wire/MicroGroupStructs.h"
#include "wire/PlaceStructs.h"
#include "wire/ReportStructs.h"
