#pragma once
// What the shell's screens read from managers that live above or beside
// them and may not exist yet: the unread counters (home, mentions, private
// messages, new followers), whether a newer version is known, and the
// skin's main background picture for an orientation. The owners register a
// provider at start-up; without one the counters are zero, no update is
// known and there is no background picture. Main thread only.

#include <functional>
#include <memory>

#include "pf/core/Value.h"

namespace pf::gfx {
class Image;
struct Rect;
}
class NRSkinChooserView;

// Posted after the user changed the head picture; the picture under the key below.
inline constexpr const char* kNotificationHeadPortraitDidChange = "kNotificationHeadPortraitDidChange";
inline constexpr const char* kNotificationHeadPortraitDidChangeKey = "kNotificationHeadPortraitDidChangeKey";

struct NRUnreadCounts {
  int unreadHome = 0;
  int unreadAtme = 0;
  int unreadDirect = 0;
  int unreadFollower = 0;
};

class NRShellHooks {
 public:
  // Posted with the unread controller as object whenever a counter changes.
  static constexpr const char* kUnreadChangedNotification = "NotificationOfUnreadChanged";
  // Posted with the update check's result (a bool) as object.
  static constexpr const char* kCheckUpdateNotification = "NotificationCheckUpdate";

  // The counters of an unread controller (the object of the unread
  // notification, or null for the shared one).
  using UnreadProvider = std::function<NRUnreadCounts(const pf::core::Value& controller)>;
  static void setUnreadProvider(UnreadProvider provider);
  static NRUnreadCounts unreadCounts(const pf::core::Value& controller = {});

  static void setHasLatestVersionProvider(std::function<bool()> provider);
  static bool hasLatestVersion();

  using BackgroundProvider = std::function<std::shared_ptr<pf::gfx::Image>(int orientation)>;
  static void setMainBackgroundProvider(BackgroundProvider provider);
  static std::shared_ptr<pf::gfx::Image> mainBackgroundImage(int orientation);

  // The skin chooser over the root page's view (frame); none without a maker.
  using SkinChooserMaker = std::function<std::shared_ptr<NRSkinChooserView>(const pf::gfx::Rect& frame)>;
  static void setSkinChooserMaker(SkinChooserMaker maker);
  static std::shared_ptr<NRSkinChooserView> makeSkinChooser(const pf::gfx::Rect& frame);

  // Every provider removed (tests).
  static void reset();
};
