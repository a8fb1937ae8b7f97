#pragma once
// Where a verification page is laid out from. The verification text itself is
// cleaned by the shared page-text allow-list (richtext/PageTextCleaner.h)
// before it is put into the page.

#include <string>

namespace nrprofile {

// The folder of the bundle's pictures as a file address (ending in "/"):
// the base of the verification page, against which only the page's own badge
// ("icon_authen_user@2x.png") resolves, since the cleaned text holds no
// relative address.
std::string bundleImagesBaseUrl();

}  // namespace nrprofile
