#pragma once
// The row of one device account on the account management page: face
// picture (40 x 40, rounded) with the verified badge, bold nickname, the "@"
// account text below it, and a check mark as accessory on the current
// account's row. 60 points high. The face comes from the picture cache when
// the row is made and is downloaded when the row is about to be shown; a
// late answer meant for the account a reused row showed before is dropped.
// Main thread only.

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

class NRAccoutCell : public pf::ui::TableViewCell {
 public:
  static constexpr int kFaceSize = 50;

  static std::shared_ptr<NRAccoutCell> initWithAccount(const std::shared_ptr<NRDataSimpleAccount>& account,
                                                       const std::string& reuseIdentifier);
  explicit NRAccoutCell(const std::string& reuseIdentifier);  // use initWithAccount
  ~NRAccoutCell() override;

  // Shows another record (a null record is ignored).
  void resetData(const std::shared_ptr<NRDataSimpleAccount>& account);
  void loadFaceImageFromCache();
  void loadFaceImage();

  const std::shared_ptr<NRDataSimpleAccount>& simpleAccount() const { return simpleAccount_; }
  const std::shared_ptr<pf::ui::ImageView>& faceIconView() const { return faceIconView_; }
  const std::shared_ptr<pf::ui::ImageView>& vipIconView() const { return vipIconView_; }
  const std::shared_ptr<pf::ui::Label>& nickName() const { return nickName_; }
  const std::shared_ptr<pf::ui::Label>& accountId() const { return accountId_; }
  const std::shared_ptr<pf::ui::ImageView>& checkMarkView() const { return accessoryImageView_; }
  bool hadAccessory() const { return hadAccessory_; }
  void setHadAccessory(bool v) { hadAccessory_ = v; }

  void setSelected(bool selected, bool animated = false) override;
  void setHighlighted(bool highlighted, bool animated = false) override;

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
  std::shared_ptr<pf::ui::ImageView> accessoryImageView_;
  std::optional<std::string> faceIconRequestContext_;
  bool hadAccessory_ = false;
};
