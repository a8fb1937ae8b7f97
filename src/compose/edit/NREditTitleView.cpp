/*
 * Builds the bar at the top of the editor: a background, a close button at the left, a send button
 * at the right and a centred title. Both buttons come from makeButton and share one delegate call,
 * which passes the tapped button along. The title's text is set from outside through its label.
 */
#include "compose/NREditTitleView.h"

#include "ComposeSupport.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

namespace {
// The buttons' texts, looked up in the string table with the text as key.
constexpr const char* kCloseText = "关闭";
constexpr const char* kSendText = "发送";
}  // namespace

std::shared_ptr<NREditTitleView> NREditTitleView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NREditTitleView>(frame);
  view->build();
  return view;
}

NREditTitleView::NREditTitleView(const Rect& frame) : pf::ui::View(frame) {}
NREditTitleView::~NREditTitleView() = default;

// The tag goes on the button because the delegate gets just the button and has to tell by it which
// one was tapped. The view must already be owned by a shared_ptr when this runs.
std::shared_ptr<pf::ui::Button> NREditTitleView::makeButton(const Rect& frame, const char* key, long tag) {
  auto button = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  button->setFrame(frame);
  button->setTitle(compose::localized(key), pf::ui::kControlStateNormal);
  button->setTag(tag);
  button->setBackgroundImage(compose::stretchable("button_bg.png", 6, 0), pf::ui::kControlStateNormal);
  button->titleLabel()->setFont(pf::gfx::Font::systemFont(18));
  button->setTitleShadowColor(compose::rgb(0x5A5A5A), pf::ui::kControlStateNormal);
  button->titleLabel()->setShadowOffset({1, 1});
  button->setShowsTouchWhenHighlighted(true);
  std::weak_ptr<NREditTitleView> weak = std::static_pointer_cast<NREditTitleView>(shared_from_this());
  // The handler is kept by the button itself, so a strong pointer to the button in it would be a
  // cycle that never frees either.
  std::weak_ptr<pf::ui::Button> weakButton = button;
  button->addTarget(
      weak,
      [weak, weakButton](pf::ui::Control&, const pf::ui::Event*) {
        auto s = weak.lock();
        auto b = weakButton.lock();
        if (!s || !b) return;
        if (auto d = s->delegate_.lock()) d->titlebarButtonClicked(b);
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(button);
  return button;
}

void NREditTitleView::build() {
  const double w = bounds().size.width;
  background_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, w, bounds().size.height));
  background_->setImage(compose::stretchable("post_title_bg.png", 9, 0));
  addSubview(background_);
  closeButton_ = makeButton(Rect(15, 11, 64, 32), kCloseText, kCloseTag);
  // 79 is the button's width of 64 plus a margin of 15, the same as at the left: in a bar 700 wide
  // the button runs from 621 to 685.
  sendButton_ = makeButton(Rect(w - 79, 11, 64, 32), kSendText, kSendTag);
  titleLable_ = std::make_shared<pf::ui::Label>(Rect((w - 300) / 2, 14, 300, 26));
  titleLable_->setFont(pf::gfx::Font::systemFont(20));
  titleLable_->setTextColor(compose::rgb(0x455060));
  titleLable_->setShadowColor(pf::gfx::Color::white());
  titleLable_->setShadowOffset({1, 1});
  titleLable_->setTextAlignment(pf::gfx::TextAlignment::Center);
  titleLable_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(titleLable_);
}
