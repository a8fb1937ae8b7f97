#pragma once
// Small helpers the profile screens share (private to the library).

#include <memory>
#include <string>

#include "pf/core/Bundle.h"

#include "pf/gfx/Color.h"

namespace nrprofile {

pf::gfx::Color rgb(int r, int g, int b, double a = 1);
using pf::core::localized;
// A tapped link of a profile's verification text: http and https addresses
// open in the in-app web panel; anything else does nothing.
void openLinkInWebPanel(const std::string& url);
// Replaces "\r\n", then "\r", then "\n" by one blank each.
std::string oneLine(std::string text);

}  // namespace nrprofile
