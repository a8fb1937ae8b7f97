#pragma once
// The private message's receiver row: a title, the receiver's name on a
// button and an add button; both buttons ask the delegate for a receiver.

#include <memory>
#include <string>

#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui
class NREditUserList;

class NREditUserListDelegate {
 public:
  virtual ~NREditUserListDelegate() = default;
  virtual void editUserListaAddUserButtonClicked(NREditUserList& list) = 0;
};

class NREditUserList : public pf::ui::View {
 public:
  static std::shared_ptr<NREditUserList> initWithFrame(const pf::gfx::Rect& frame);
  explicit NREditUserList(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NREditUserList() override;

  void setUserLabelText(const std::string& text);
  std::string userLabelText() const;
  void addUserButton();

  const std::shared_ptr<pf::ui::Button>& addUserButtonView() const { return addUserButton_; }
  const std::shared_ptr<pf::ui::Button>& receiverButton() const { return receiverButton_; }
  const std::shared_ptr<pf::ui::Label>& titleLabel() const { return titleLabel_; }
  std::shared_ptr<NREditUserListDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NREditUserListDelegate> d) { delegate_ = std::move(d); }

 private:
  void build();
  std::shared_ptr<pf::ui::Button> addUserButton_;
  std::shared_ptr<pf::ui::Button> receiverButton_;
  std::shared_ptr<pf::ui::Label> titleLabel_;
  std::shared_ptr<pf::ui::ImageView> background_;
  std::weak_ptr<NREditUserListDelegate> delegate_;
};
