#pragma once
// An advertisement picture of a list answer (no answer fills one).

#include <optional>
#include <string>

#include "pf/core/Object.h"

struct ADPic {
  std::optional<std::string> iUrl;
  std::optional<std::string> iLink;
  std::optional<std::string> iTitle;
  pf::core::ObjectRef iImage;
  pf::core::ObjectRef iData;
  pf::core::ObjectRef iExtra;
};
