#pragma once
// The plain account row of the private-message receiver picker: face,
// nickname and "@" id, a badge for verified accounts. It shows a cached face
// at once and downloads only when its page calls loadFaceImage for rows on
// screen. Main thread only.

#include <memory>
#include <string>

#include "pf/ui/TableViewCell.h"

namespace pf::gfx {
class Image;
}
namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui
namespace compose {
class FaceLoader;
}
class NRDataSimpleAccount;

class NRAccountCacheCell : public pf::ui::TableViewCell {
 public:
  static std::shared_ptr<NRAccountCacheCell> initWithAccount(std::shared_ptr<NRDataSimpleAccount> account,
                                                             const std::string& reuseIdentifier);
  explicit NRAccountCacheCell(const std::string& reuseIdentifier);  // use initWithAccount
  ~NRAccountCacheCell() override;

  void resetData(std::shared_ptr<NRDataSimpleAccount> account);
  void loadFaceImage();
  void setSelected(bool selected, bool animated = false) override;

  const std::shared_ptr<NRDataSimpleAccount>& simpleAccount() const { return simpleAccount_; }
  const std::shared_ptr<const pf::gfx::Image>& faceIcon() const { return faceIcon_; }
  const std::shared_ptr<pf::ui::ImageView>& faceIconView() const { return faceIconView_; }
  const std::shared_ptr<pf::ui::ImageView>& vipIconView() const { return vipIconView_; }
  const std::shared_ptr<pf::ui::Label>& nickName() const { return nickName_; }
  const std::shared_ptr<pf::ui::Label>& accountId() const { return accountId_; }
  std::optional<std::string> faceIconRequestContext() const;

 private:
  void setBgView();
  void initViewsWithAccount(std::shared_ptr<NRDataSimpleAccount> account);
  void loadFaceImageFromCache();

  std::shared_ptr<NRDataSimpleAccount> simpleAccount_;
  std::shared_ptr<const pf::gfx::Image> faceIcon_;
  std::shared_ptr<pf::ui::ImageView> faceIconView_;
  std::shared_ptr<pf::ui::ImageView> vipIconView_;
  std::shared_ptr<pf::ui::Label> nickName_;
  std::shared_ptr<pf::ui::Label> accountId_;
  std::unique_ptr<compose::FaceLoader> face_;
};
