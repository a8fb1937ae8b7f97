/*
 * Holds one account together with the views that show it, and lets the same row be refilled for
 * another account. A new row gets its account and style through initWithAccount; resetData takes
 * the same pair again for a row that already exists. The constructor receives only the reuse
 * identifier, so a row made with it directly has no account to show.
 */
#pragma once
// The multi-select account row of the @-account chooser's lists: a choice
// mark, the face, the nickname and "@" with the account id; a badge for
// verified accounts. Main thread only.

#include <memory>
#include <string>

#include "pf/ui/TableViewCell.h"

namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui
namespace compose {
class FaceLoader;
}
class NRDataSimpleAccount;

class NRMultiSelectCell : public pf::ui::TableViewCell {
 public:
  static std::shared_ptr<NRMultiSelectCell> initWithAccount(std::shared_ptr<NRDataSimpleAccount> account,
                                                            const std::string& reuseIdentifier, int style);
  explicit NRMultiSelectCell(const std::string& reuseIdentifier);  // use initWithAccount
  // Has to be defined where compose::FaceLoader is a complete type, because destroying face_
  // deletes the loader.
  ~NRMultiSelectCell() override;

  void resetData(std::shared_ptr<NRDataSimpleAccount> account, int style);
  void setIsMark(bool mark);
  void setBgView();
  void loadFaceImageFromCache();
  void loadFaceImage();
  void loadFaceIcon(const std::optional<std::string>& url);
  void layoutByStyle(int style);

  // Returns a reference to the row's own pointer; copy it to keep the account across a resetData.
  const std::shared_ptr<NRDataSimpleAccount>& simpleAccount() const { return simpleAccount_; }
  int style() const { return style_; }
  const std::shared_ptr<pf::ui::ImageView>& selectView() const { return selectView_; }
  const std::shared_ptr<pf::ui::ImageView>& faceIconView() const { return faceIconView_; }
  const std::shared_ptr<pf::ui::ImageView>& vipIconView() const { return vipIconView_; }
  const std::shared_ptr<pf::ui::Label>& nickName() const { return nickName_; }
  const std::shared_ptr<pf::ui::Label>& accountId() const { return accountId_; }
  std::optional<std::string> faceIconRequestContext() const;

 private:
  void showRecord();

  std::shared_ptr<NRDataSimpleAccount> simpleAccount_;
  int style_ = 1;
  std::shared_ptr<pf::ui::ImageView> selectView_;
  std::shared_ptr<pf::ui::ImageView> faceIconView_;
  std::shared_ptr<pf::ui::ImageView> vipIconView_;
  std::shared_ptr<pf::ui::Label> nickName_;
  std::shared_ptr<pf::ui::Label> accountId_;
  // Declared last, so it is destroyed first, while the image views above still exist.
  std::unique_ptr<compose::FaceLoader> face_;
};
