#pragma once
// What the two nearby tabs share: their toolbar buttons (a picture with the
// caption drawn in), the root page they ask for the map, and the handling of
// a failed locating.

#include <cstdint>
#include <memory>
#include <string>

#include "pf/gfx/Geometry.h"

namespace pf::ui {
class Button;
}
class NRBasePageView;
class NRMajorViewController;

namespace nearby_toolbar {

// A 117 by 40 button with the pictures (stretchable, left cap 10) and the
// caption of the key drawn in grey at (38, -12).
std::shared_ptr<pf::ui::Button> captionButton(const pf::gfx::Rect& frame, const char* image, const char* pressedImage,
                                              const char* key);
// The root page when it is the top page of the window's navigation.
std::shared_ptr<NRMajorViewController> rootPage();
// Ends the page's refresh and load-more in the error state.
void endWithError(NRBasePageView& page);
// What a failed locating shows: the location alert (-4001, -4000), nothing
// (-4005, the tab refreshes when shown next: returns true), or the tip.
bool reportLocatingFailure(std::int32_t code);
// Ends the refresh of a locating that succeeded without a device-data block.
void locatedWithoutData(NRBasePageView& page);

}  // namespace nearby_toolbar
