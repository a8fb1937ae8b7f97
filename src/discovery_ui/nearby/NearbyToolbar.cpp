#include "NearbyToolbar.h"

#include "app_shell/UIImageText.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "discovery_ui/NRHallListTab.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Button.h"
#include "timeline_ui/NRBasePageView.h"

namespace nearby_toolbar {

namespace {
using pf::core::localized;

std::shared_ptr<pf::gfx::Image> captioned(const char* name, const std::string& text) {
  auto image = pf::gfx::imageNamed(name);
  if (!image) return nullptr;
  ImageInfo info;
  info.text = text;
  info.textFont = pf::gfx::Font::systemFont(17);
  info.textColor = pf::gfx::Color::rgba(67 / 255.0, 67 / 255.0, 67 / 255.0, 1);
  info.imageRect = pf::gfx::Rect(0, 0, 117, 40);
  info.textRect = pf::gfx::Rect(38, -12, 117, 40);
  auto drawn = UIImageText::addText(*image->stretchableImage(10, 0), info);
  return drawn ? drawn->stretchableImage(10, 0) : nullptr;
}
}  // namespace

std::shared_ptr<pf::ui::Button> captionButton(const pf::gfx::Rect& frame, const char* image, const char* pressedImage,
                                              const char* key) {
  auto button = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  button->setFrame(frame);
  button->setTitleColor(pf::gfx::Color::black(), pf::ui::kControlStateNormal);
  const std::string text = localized(key);
  button->setBackgroundImage(captioned(image, text), pf::ui::kControlStateNormal);
  button->setBackgroundImage(captioned(pressedImage, text), pf::ui::kControlStateHighlighted);
  return button;
}

std::shared_ptr<NRMajorViewController> rootPage() {
  return std::dynamic_pointer_cast<NRMajorViewController>(NRBaseUIViewController::topPage());
}

void endWithError(NRBasePageView& page) {
  page.onGetMoreFinish(page.isHasMore());
  page.onRefreshFinishWithError();
}

bool reportLocatingFailure(std::int32_t code) {
  if (code == -4001 || code == -4000) {
    auto alert = std::make_shared<pf::ui::AlertView>(localized("str_location_error"),
                                                     localized("str_location_area_error_tip"),
                                                     std::weak_ptr<pf::ui::AlertViewDelegate>(),
                                                     localized("str_comfirm"), std::vector<std::string>{});
    alert->show();
    return false;
  }
  if (code == -4005) return true;
  NRHallListTab::showFailedTip(localized("str_no_location_error"));
  return false;
}

void locatedWithoutData(NRBasePageView& page) {
  endWithError(page);
  NRHallListTab::showFailedTip(localized("str_no_location_error"));
}

}  // namespace nearby_toolbar
