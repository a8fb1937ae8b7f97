#pragma once
// Small helpers of the pager's views: the orientation, albums and links
// opened on the page controller on screen (taps in the banner), and
// localised texts.

#include <memory>
#include <optional>
#include <string>

#include "pf/core/Bundle.h"

namespace pictures_ui {

bool isPortraitNow();
using pf::core::localized;
// Opens an account's album on the top page; nothing without an account id.
void openPhotoAlbum(const std::optional<std::string>& accountId);
// Opens an http or https address in the top page's full-screen web panel;
// other schemes are not followed.
void openWebLink(const std::optional<std::string>& url);

}  // namespace pictures_ui
