/*
 * Guards and forwards the pager's taps to the page on top, doing nothing when there is none, and
 * reads the current orientation.
 */
#include "PagerSupport.h"

#include <algorithm>
#include <cctype>

#include "../common/PictureGeometry.h"
#include "app_shell_ui/NRBaseUIViewController.h"
#include "pf/core/Bundle.h"
#include "pf/ui/Application.h"

namespace pictures_ui {

bool isPortraitNow() { return !isLandscape(pf::ui::Application::sharedApplication().statusBarOrientation()); }

void openPhotoAlbum(const std::optional<std::string>& accountId) {
  if (!accountId || accountId->empty()) return;
  if (auto page = NRBaseUIViewController::topPage()) page->showPhotoAlbum(nullptr, accountId);
}

void openWebLink(const std::optional<std::string>& url) {
  if (!url) return;
  std::string lower = url->substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return;
  if (auto page = NRBaseUIViewController::topPage()) page->showWebViewInFullScreen(url);
}

}  // namespace pictures_ui
