#pragma once
// What a page controller asks another subsystem's full-screen screen for:
// the kind of screen and the values its maker needs. Screens are made through
// NRPageFactory and pushed or presented by the page controllers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/core/Object.h"

class NRDataMsgRecord;
class NRDataAccount;
namespace pf::gfx {
class Image;
}

enum class NRScreenKind : int {
  LargerImage = 1,     // full-size picture viewer (by record or by message id)
  Map = 2,             // map screen (data type, optional centre, or a supplied list)
  MapGuide = 3,        // the one-time map guide (holds the map screen to show)
  PhotoAlbum = 4,      // by account record or account id
  PictureFlow = 5,     // picture flow of a channel
  MicroGroupRoot = 6,
  Settings = 7,        // the settings screen in its navigation wrapper
  UserGuide = 8,       // the first-run guide
  Editor = 9,          // the editor for a new post
  FaceKeyBoard = 10,   // the emoticon keyboard
  MailComposer = 11,   // mail sharing
  OfficialAccount = 12,  // the service's official account, from the settings
  AccountManage = 13,  // the accounts of the device (settings); see NRAccountManagePage
};

struct NRScreenRequest {
  NRScreenKind kind = NRScreenKind::LargerImage;
  // Pictures.
  std::optional<std::string> url;
  std::shared_ptr<NRDataMsgRecord> msgRecord;
  std::optional<std::int64_t> msgId;
  int imageType = 0;
  int pictureType = 0;
  pf::core::ObjectRef defaultImage;
  // Map: data type 1 nearby messages, 2 nearby users; 0 a map centred on a point.
  int dataType = 0;
  std::optional<double> latitude;
  std::optional<double> longitude;
  pf::core::ObjectRef neighbours;  // a supplied list of messages or users
  pf::core::ObjectRef location;
  int gender = 0;
  // Album.
  std::shared_ptr<NRDataAccount> account;
  std::optional<std::string> accountId;
  // Picture flow.
  std::int64_t channelId = 0;
  // Editor and mail.
  std::optional<std::string> text;
  // Editor opened by a link: the post's location switched on, and whether
  // the user may switch it off.
  bool openLbs = false;
  bool cancelable = true;

  static const char* screenClassName(NRScreenKind kind);
};
