#pragma once
// The official-account page: the service's own account for this client
// (its user name is the app shell's setting), with its face picture, fixed
// texts, the numbers of its posts, followers and followed accounts, and a
// button that follows or un-follows it for the current user. The account
// comes from the account manager behind the logic facade, the face from the
// image manager, the follow from the follow manager. The follow button
// stays disabled until the account has arrived and while a follow runs.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "logic/NRAccountManagerProtocol.h"
#include "logic/NRUserListProtocols.h"
#include "pf/ui/ViewController.h"

namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class Image;
}
namespace pf::ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class TextView;
}  // namespace pf::ui
class NRDataAccount;

class NROfficialPelToViewController : public pf::ui::ViewController,
                                      public NRAccountManagerReportDeleage,
                                      public NRFollowUserListManagerReportDelegate {
 public:
  static constexpr int kFaceSize = 100;
  static constexpr int kFaceImageType = 1;

  static std::shared_ptr<NROfficialPelToViewController> create();
  NROfficialPelToViewController();  // use create
  ~NROfficialPelToViewController() override;

  // Makes the official-account screen (NRScreenKind::OfficialAccount) this page.
  static void registerWithPageFactory();

  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }
  void viewDidLoad() override;
  void initMainLogic();
  void initMainUI();

  void accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account,
                                   const std::string& accountId) override;
  // The account could not be had (the service away): the counter tiles take
  // taps, and a tap on one or a turn asks for the account again.
  void accountManagerDidFailedGetAccount(const std::shared_ptr<NRDataAccount>& account, const std::string& accountId,
                                         std::int32_t errCode) override;
  void didRotateFromInterfaceOrientation(int fromOrientation) override;
  // Asks for the account again when its last request failed.
  void reloadFailedAccount();
  void getFaceIconImage();
  void faceIconImageFinish(const pf::core::Notification& notification, const std::string& requestedFor);
  void updateFaceIcon(const std::shared_ptr<const pf::gfx::Image>& image);
  void updateUIData();

  void followBtnPressed();
  void followStart();
  void followManagerDidFollowUser(const std::string& accountId, std::int8_t followType, bool isSuccess) override;
  void followManagerFailedFollowUser(const std::string& key, std::int32_t errCode) override;
  void followFinish(bool success, int type);

  // State (tests).
  bool accountFailed() const { return accountFailed_; }
  const std::shared_ptr<NRDataAccount>& officialDataAccount() const { return officialDataAccount_; }
  const std::optional<std::string>& faceIconRequest() const { return faceIconRequest_; }
  bool isFollowing() const;
  const std::string& officialAccountId() const { return officialId_; }
  const std::shared_ptr<pf::ui::ImageView>& faceIcon() const { return faceIcon_; }
  const std::shared_ptr<pf::ui::ImageView>& imageCorner() const { return imageCorner_; }
  const std::shared_ptr<pf::ui::Label>& nickNameLabel() const { return nickNameLabel_; }
  const std::shared_ptr<pf::ui::Label>& accountIdLabel() const { return accountIdLabel_; }
  const std::shared_ptr<pf::ui::Button>& followButton() const { return followBtn_; }
  const std::shared_ptr<pf::ui::Button>& broadCastButton() const { return broadCastBtn_; }
  const std::shared_ptr<pf::ui::Label>& broadCastNumLabel() const { return broadCastNumLabel_; }
  const std::shared_ptr<pf::ui::Label>& followerNumLabel() const { return followerNumLabel_; }
  const std::shared_ptr<pf::ui::Label>& followeringNumLabel() const { return followeringNumLabel_; }
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& activityIndicator() const { return actIndicator_; }

 private:
  void cancelFaceRequest();
  void leaveManagers();
  void setTilesTakeTaps(bool take);
  std::shared_ptr<pf::ui::Button> tile(double x, const char* background, const char* titleKey,
                                       std::shared_ptr<pf::ui::Label>* title, std::shared_ptr<pf::ui::Label>* number);

  std::string officialId_;
  std::optional<std::string> currentAccount_;
  bool joined_ = false;
  bool followPending_ = false;
  bool accountFailed_ = false;
  std::shared_ptr<NRDataAccount> officialDataAccount_;
  std::optional<std::string> faceIconRequest_;
  std::shared_ptr<pf::ui::ImageView> faceIcon_, imageCorner_, vipIcon_;
  std::shared_ptr<pf::ui::Label> nickNameLabel_, accountIdLabel_, homePageDataLabel_;
  std::shared_ptr<pf::ui::TextView> introductionDataLabel_;
  std::shared_ptr<pf::ui::Button> followBtn_, broadCastBtn_, followerBtn_, followeringBtn_;
  std::shared_ptr<pf::ui::Label> broadCastTitleLabel_, followerTitleLabel_, followeringTitleLabel_;
  std::shared_ptr<pf::ui::Label> broadCastNumLabel_, followerNumLabel_, followeringNumLabel_;
  // Says the account could not be had, while the tiles take a tap to try again.
  std::shared_ptr<pf::ui::Label> loadFailedLabel_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> actIndicator_;
};
