#pragma once
// The row of one account in the account lists: face picture with the
// verified badge, nickname, "@" account id, optionally the follower count,
// and an optional right-aligned relation text. 480 by 80, no selection style
// of its own, tinted when selected, a one-point line along its bottom. It
// loads its face picture through the image manager and ignores a late answer
// meant for the account it showed before being reused. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "pf/ui/TableViewCell.h"

namespace pf::core {
struct Notification;
}
namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui
class NRDataSimpleAccount;

class NRFriendInfoCell : public pf::ui::TableViewCell {
 public:
  static constexpr double kHeight = 80;
  static constexpr int kFaceSize = 50;

  static std::shared_ptr<NRFriendInfoCell> initWithAccount(const std::shared_ptr<NRDataSimpleAccount>& account,
                                                           bool showFansNum, const std::string& reuseIdentifier);
  // An empty row (a row outside the list).
  static std::shared_ptr<NRFriendInfoCell> initDefaultWithStyle(bool showFansNum, const std::string& reuseIdentifier);
  NRFriendInfoCell(bool showFansNum, const std::string& reuseIdentifier);  // use the factories
  ~NRFriendInfoCell() override;

  const std::shared_ptr<NRDataSimpleAccount>& simpleAccount() const { return simpleAccount_; }
  void resetData(const std::shared_ptr<NRDataSimpleAccount>& account);
  void setRelationType(const std::string& text);
  void setBgView() {}
  void loadFaceImage();
  void loadFaceImageFromCache();

  const std::shared_ptr<pf::ui::ImageView>& faceIconView() const { return faceIconView_; }
  const std::shared_ptr<pf::ui::ImageView>& vipIconView() const { return vipIconView_; }
  const std::shared_ptr<pf::ui::Label>& nickName() const { return nickName_; }
  const std::shared_ptr<pf::ui::Label>& accountId() const { return accountId_; }
  const std::shared_ptr<pf::ui::Label>& fansInfo() const { return fansInfo_; }
  const std::shared_ptr<pf::ui::Label>& relation() const { return relation_; }
  bool showFansNum() const { return showFansNum_; }

  void setSelected(bool selected, bool animated = false) override;
  void setHighlighted(bool highlighted, bool animated = false) override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  void initViewsWithAccount(const std::shared_ptr<NRDataSimpleAccount>& account);
  void removeViews();
  void loadFaceIcon(const std::optional<std::string>& url);
  void faceIconFinish(const pf::core::Notification& n);
  void cancelFace();

  std::shared_ptr<NRDataSimpleAccount> simpleAccount_;
  std::shared_ptr<pf::ui::ImageView> faceIconView_;
  std::shared_ptr<pf::ui::ImageView> vipIconView_;
  std::shared_ptr<pf::ui::Label> nickName_;
  std::shared_ptr<pf::ui::Label> accountId_;
  std::shared_ptr<pf::ui::Label> fansInfo_;
  std::shared_ptr<pf::ui::Label> relation_;
  std::optional<std::string> faceIconRequest_;
  bool showFansNum_;
};
