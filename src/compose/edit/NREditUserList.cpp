/*
 * Builds the row that names who a private message goes to: a caption, a wide button whose title is
 * the receiver's name, and an add icon over its right end. Tapping either button ends in
 * addUserButton, which tells the delegate. The name has no field of its own; setUserLabelText
 * writes it to the button's title and userLabelText reads it back from there.
 */
#include "compose/NREditUserList.h"

#include "ComposeSupport.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

std::shared_ptr<NREditUserList> NREditUserList::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NREditUserList>(frame);
  view->build();
  return view;
}

NREditUserList::NREditUserList(const Rect& frame) : pf::ui::View(frame) {}
NREditUserList::~NREditUserList() = default;

void NREditUserList::build() {
  background_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, bounds().size.width, bounds().size.height));
  background_->setImage(compose::stretchable("Edit_userlist_bg.png", 4, 0));
  addSubview(background_);
  titleLabel_ = std::make_shared<pf::ui::Label>(Rect(15, 0, 64, 50));
  titleLabel_->setText(compose::localized("edit_private_receiver"));
  titleLabel_->setFont(pf::gfx::Font::systemFont(18));
  titleLabel_->setTextColor(compose::rgb(0x333333));
  titleLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  titleLabel_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(titleLabel_);

  std::weak_ptr<NREditUserList> weak = std::static_pointer_cast<NREditUserList>(shared_from_this());
  // One handler serves both buttons, so a tap on the name does the same as a tap on the icon. It
  // holds the view weakly, since the view owns the buttons that keep it.
  auto tell = [weak](pf::ui::Control&, const pf::ui::Event*) {
    if (auto s = weak.lock()) s->addUserButton();
  };
  receiverButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  receiverButton_->setFrame(Rect(89, 7, 592, 37));
  receiverButton_->titleLabel()->setFont(pf::gfx::Font::systemFont(18));
  receiverButton_->setContentHorizontalAlignment(pf::ui::ControlContentHorizontalAlignment::Left);
  // The button ends at 89 + 592 = 681; the inset of 30 stops a long name at 651, about where the
  // icon starts, so the two don't run into each other.
  receiverButton_->setContentEdgeInsets({0, 10, 0, 30});
  receiverButton_->setTitleColor(compose::rgb(0x73A5C3), pf::ui::kControlStateNormal);
  receiverButton_->setBackgroundImage(compose::stretchable("Edit_userlist_titleBg.png", 5, 5), pf::ui::kControlStateNormal);
  receiverButton_->setBackgroundImage(compose::stretchable("Edit_userlist_focus_titleBg.png", 5, 5),
                                      pf::ui::kControlStateHighlighted);
  receiverButton_->addTarget(weak, tell, pf::ui::kControlEventTouchUpInside);
  addSubview(receiverButton_);

  const auto addSize = compose::imageSize("Edit_userlist_addIcon.png");
  addUserButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  addUserButton_->setFrame(Rect(650, 11, addSize.width, addSize.height));
  addUserButton_->setBackgroundImage(compose::image("Edit_userlist_addIcon.png"), pf::ui::kControlStateNormal);
  addUserButton_->setBackgroundImage(compose::image("Edit_userlist_addIcon_pressed.png"), pf::ui::kControlStateHighlighted);
  addUserButton_->setBackgroundColor(pf::gfx::Color::clear());
  addUserButton_->addTarget(weak, tell, pf::ui::kControlEventTouchUpInside);
  // Added after the wide button, which it overlaps: in the other order the icon would lie
  // underneath and the wide button would take its taps.
  addSubview(addUserButton_);
}

void NREditUserList::setUserLabelText(const std::string& text) {
  receiverButton_->setTitle(text, pf::ui::kControlStateNormal);
}

// A button without a title gives an empty string, which NREditView::hasUserInUserList takes as no
// receiver chosen.
std::string NREditUserList::userLabelText() const { return receiverButton_->titleForState(pf::ui::kControlStateNormal).value_or(""); }

// Passes the row itself, so that the delegate can get at the icon's view; NREditView hands that
// view on to its own delegate.
void NREditUserList::addUserButton() {
  if (auto d = delegate_.lock()) d->editUserListaAddUserButtonClicked(*this);
}
