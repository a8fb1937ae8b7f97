/*
 * Connects the picture screens to the shell's page factory, so that other code opens them by
 * screen kind without knowing their classes. Registration stores builder functions; a screen is
 * made when its builder is called with a request. Each builder turns the request's optional fields
 * into the matching create call, and the mid-size viewer has a registration of its own because it
 * is handed over as a panel.
 */
#include "pictures_ui/PicturesUi.h"

#include "app_shell_ui/NRBaseUIViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "pf/gfx/Image.h"
#include "pictures_ui/NRLargerImageController.h"
#include "pictures_ui/NRMidImageController.h"
#include "pictures_ui/NRPhotoAlbumViewController.h"
#include "pictures_ui/NRPictureFlowViewController.h"
#include "richtext/NRClickItem.h"

namespace {

// The default picture comes as a picture or wrapped in a picture object.
std::shared_ptr<const pf::gfx::Image> pictureOf(const pf::core::ObjectRef& object) {
  // The wrapper is tried first; an object that is neither kind, or none at all, gives null.
  if (auto wrapped = std::dynamic_pointer_cast<const NRImageObject>(object)) return wrapped->image();
  return std::dynamic_pointer_cast<const pf::gfx::Image>(object);
}

}  // namespace

void registerPicturesUi() {
  NRPageFactory::registerScreen(
      static_cast<int>(NRScreenKind::LargerImage),
      [](const NRScreenRequest& request) -> std::shared_ptr<pf::ui::ViewController> {
        // A record wins over an id. With neither, this branch still runs with a null record, which
        // is what makes reading the id below valid.
        if (request.msgRecord || !request.msgId)
          return NRBaseUIViewController::create<NRLargerImageController>(request.url, request.msgRecord,
                                                                         pictureOf(request.defaultImage),
                                                                         request.pictureType);
        return NRBaseUIViewController::create<NRLargerImageController>(request.url, *request.msgId, request.imageType,
                                                                       pictureOf(request.defaultImage));
      });
  NRPageFactory::registerScreen(
      static_cast<int>(NRScreenKind::PictureFlow),
      [](const NRScreenRequest& request) -> std::shared_ptr<pf::ui::ViewController> {
        return NRBaseUIViewController::create<NRPictureFlowViewController>(static_cast<std::int32_t>(request.channelId));
      });
  NRPageFactory::registerScreen(
      static_cast<int>(NRScreenKind::PhotoAlbum),
      [](const NRScreenRequest& request) -> std::shared_ptr<pf::ui::ViewController> {
        // A full account is preferred; failing that the id is used, with an empty string when the
        // request has none.
        if (request.account) return NRBaseUIViewController::create<NRPhotoAlbumViewController>(request.account);
        return NRBaseUIViewController::create<NRPhotoAlbumViewController>(request.accountId.value_or(""));
      });
  NRPageFactory::registerMidImageViewer([](const std::optional<std::string>& url,
                                           const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                                           const pf::core::ObjectRef& defaultImage) {
    auto panel = NRMidImageController::create(url, msgRecord, pictureOf(defaultImage));
    panel->view();  // loads the panel now, as the shell adds its view at once
    return std::static_pointer_cast<NRMidImageViewer>(panel);
  });
}
