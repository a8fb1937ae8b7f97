#pragma once
// The list header of the own profile page: the introduction block over the
// photo strip, and (kept here, shown by the page as the lists' section head)
// the counter bar. It fetches the current account's full record through the
// logic facade, fills the counters and loads the face; the page (delegate,
// not retained) hears the record, the face and every height change, and the
// counter-bar taps after the bar has marked the tapped button. A message kept
// or un-kept elsewhere has the favourites' first page (and with it their
// total) fetched again.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "logic/NRAccountManagerProtocol.h"
#include "logic/NRCollectionManagerProtocol.h"
#include "pf/ui/View.h"
#include "profiles_accounts/NRProfileHeadViewProtocol.h"
#include "profiles_accounts/NRProfileMicroAlbum.h"
#include "profiles_accounts/NRStaticProtocol.h"

namespace pf::core {
struct Notification;
}
class NRDataAccount;
class NRProfileHeadView;
class NRProfileStaticView;

// The page side of the wrap head: the record, the face, the heights and the
// taps on the counter bar and the photo strip.
class NRWrapHeadViewDelegate : public NRProfileHeadViewProtocol, public NRStaticProtocol, public NRMicroAlbumDelegate {};

class NRWrapHeadView : public pf::ui::View,
                       public NRCollectionManagerReportDelegate,
                       public NRAccountManagerReportDeleage,
                       public NRStaticProtocol,
                       public NRProfileHeadViewProtocol,
                       public NRMicroAlbumDelegate {
 public:
  static constexpr const char* kHeadPortraitDidChange = "kNotificationHeadPortraitDidChange";
  static constexpr const char* kHeadPortraitDidChangeKey = "kNotificationHeadPortraitDidChangeKey";
  static constexpr const char* kPersonalProfileDidChange = "kNotificationPersonalProfileDidChange";
  static constexpr const char* kUnreadChanged = "NotificationOfUnreadChanged";
  static constexpr const char* kFavoriteMessageDidChange = "kNotificationFavoriteMessageDidChange";
  static constexpr int kFaceSize = 100;
  // The account's own record as the service last sent it, kept with the
  // account's settings: the head shows it while the service is away.
  static constexpr const char* kHeldRecordKey = "KeyForOwnAccountRecordHeld";

  static std::shared_ptr<NRWrapHeadView> initWithFrame(const pf::gfx::Rect& frame,
                                                       const std::shared_ptr<NRWrapHeadViewDelegate>& delegate);
  NRWrapHeadView(const pf::gfx::Rect& frame, const std::shared_ptr<NRWrapHeadViewDelegate>& delegate);
  ~NRWrapHeadView() override;

  // The record again, then the photo strip.
  void startRefresh();
  // Asks the favourites' first page for its total: the page shown (a total
  // held from earlier may be stale: stars set or taken off by another client
  // of the account) and the profile's refresh, when the favourites list is
  // not the one refreshed. Until it comes the counter shows no held total.
  void refreshFavouritesCount();

  const std::shared_ptr<NRProfileStaticView>& staticView() const { return staticView_; }
  const std::shared_ptr<NRProfileHeadView>& headView() const { return headView_; }
  const std::shared_ptr<NRProfileMicroAlbum>& albumView() const { return albumView_; }
  const std::shared_ptr<NRDataAccount>& dataAccount() const { return dataAccount_; }
  const std::optional<std::string>& oldFaceUrl() const { return oldFaceUrl_; }
  const std::optional<std::string>& nowFaceUrl() const { return nowFaceUrl_; }

  // ---- Managers ----
  void accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account, const std::string& accountId) override;
  // The service could not be asked: the record held from an earlier answer
  // is shown when none is shown yet.
  void accountManagerDidFailedGetAccount(const std::shared_ptr<NRDataAccount>& account, const std::string& accountId,
                                         std::int32_t code) override;
  void collectManagerDidLoadTotalCount(std::int32_t total) override;
  void collectManagerDidFailedLoadHomePageData(std::int32_t code) override;

  // ---- Introduction block, counter bar, photo strip ----
  void onSizeChanged(bool animated) override;
  void onStaticViewBroadCastClicked(pf::ui::Control& sender) override;
  void onStaticViewFavoriteClicked(pf::ui::Control& sender) override;
  void onStaticViewFollowClicked(pf::ui::Control& sender) override;
  void onStaticViewListenClicked(pf::ui::Control& sender) override;
  void onStaticViewMicroAlbumClicked(pf::ui::Control& sender) override;

 private:
  void build();
  void requestFaceIcon(const std::string& url, int size);
  void faceIconLoadFinish(const pf::core::Notification& n);
  void cancelFace();
  void unReadDidChange(const pf::core::Notification& n);
  void layoutParts(bool animated);
  // Fills the head, the counters and the face from a record; `held`: the
  // one kept from an earlier answer (nothing is written back for it).
  void showAccount(const std::shared_ptr<NRDataAccount>& account, bool held);
  // The held record, when nothing shows yet.
  void showHeldRecord();

  std::weak_ptr<NRWrapHeadViewDelegate> delegate_;
  std::optional<std::string> currentUn_;
  std::shared_ptr<NRProfileHeadView> headView_;
  std::shared_ptr<NRProfileMicroAlbum> albumView_;
  std::shared_ptr<NRProfileStaticView> staticView_;
  std::shared_ptr<NRDataAccount> dataAccount_;
  std::optional<std::string> oldFaceUrl_;
  std::optional<std::string> nowFaceUrl_;
  bool favouritesAsked_ = false;    // a first page asked for by this head is on its way
  std::optional<std::string> faceIconRequestContext_;
};
