/*
 * A screen controller that shows the class name for its request's kind and, if the request has
 * one, an address. The constructor stores the request and sets the title from it; loadView later
 * builds the view and reads that title back. The title must therefore be set before the view is
 * loaded, or the heading would lack the name.
 */
#include "app_shell_ui/NRPlaceholderViewController.h"

#include "pf/gfx/Font.h"
#include "pf/ui/Label.h"
#include "pf/ui/View.h"

using pf::gfx::Rect;

NRScreenPage::~NRScreenPage() = default;

const char* NRScreenRequest::screenClassName(NRScreenKind kind) {
  switch (kind) {
    case NRScreenKind::LargerImage: return "NRLargerImageController";
    case NRScreenKind::Map: return "NRiPadMapViewController";
    case NRScreenKind::MapGuide: return "NRMapUserGuideController";
    case NRScreenKind::PhotoAlbum: return "NRPhotoAlbumViewController";
    case NRScreenKind::PictureFlow: return "NRPictureFlowViewController";
    case NRScreenKind::MicroGroupRoot: return "NRMicroGroupRootViewController";
    case NRScreenKind::Settings: return "NRSettingViewController";
    case NRScreenKind::UserGuide: return "NRUserGuideViewController";
    case NRScreenKind::Editor: return "NREditViewController";
    case NRScreenKind::FaceKeyBoard: return "NRFaceKeyBoardController";
    case NRScreenKind::MailComposer: return "MailComposer";
    case NRScreenKind::OfficialAccount: return "NROfficialPelToViewController";
    case NRScreenKind::AccountManage: return "NRAccountManageViewController";
  }
  // Covers a value outside the listed kinds; without a default label, compilers can report a kind
  // that was added but not handled.
  return "ViewController";
}

NRPlaceholderViewController::NRPlaceholderViewController(NRScreenRequest request) : request_(std::move(request)) {
  // The parameter has been moved into the member by now, so the kind is read from request_.
  setTitle(NRScreenRequest::screenClassName(request_.kind));
}

NRPlaceholderViewController::~NRPlaceholderViewController() = default;

void NRPlaceholderViewController::loadView() {
  // The labels are 720 wide, which leaves 24 points on each side of the 768 wide root.
  auto root = std::make_shared<pf::ui::View>(Rect(0, 0, 768, 1004));
  root->setBackgroundColor(pf::gfx::Color::rgb255(238, 240, 242));
  root->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  auto label = std::make_shared<pf::ui::Label>(Rect(24, 24, 720, 30));
  label->setFont(pf::gfx::Font::boldSystemFont(20));
  label->setTextColor(pf::gfx::Color::rgb255(60, 70, 80));
  label->setText(title());
  root->addSubview(label);
  // The test is for presence, not for content: a present but empty address still adds a label,
  // with no text.
  if (request_.url) {
    auto url = std::make_shared<pf::ui::Label>(Rect(24, 60, 720, 22));
    url->setFont(pf::gfx::Font::systemFont(15));
    url->setTextColor(pf::gfx::Color::rgb255(40, 110, 180));
    url->setText(*request_.url);
    root->addSubview(url);
  }
  // The root is a local variable; this call hands the finished tree to the controller.
  setView(root);
}
