#pragma once
// The profile editor's editing area: the face with its change button, the
// self-introduction text box and the counter of what is left of its weight
// (280: a character below U+0080 weighs 1, one below U+10000 weighs 2, one
// above weighs 4). A text over the limit brings up a menu to cut it to the
// limit or clear it. Events go to the delegate (not retained).

#include <memory>
#include <string>

#include "pf/ui/AlertView.h"
#include "pf/ui/TextView.h"
#include "pf/ui/View.h"

namespace pf::gfx {
class Image;
}
namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui

class NREditProfileBriefViewProtocol {
 public:
  virtual ~NREditProfileBriefViewProtocol() = default;
  virtual void onHeadImageClicked() {}
};

class NREditProfileBriefView : public pf::ui::View, public pf::ui::TextViewDelegate, public pf::ui::ActionSheetDelegate {
 public:
  static constexpr int kMaxWeight = 280;

  struct Count {
    int weight = 0;
    // Byte length of the longest leading part weighing at most the limit.
    int indexOfCutOff = 0;
  };
  static Count countText(const std::string& text);

  static std::shared_ptr<NREditProfileBriefView> initWithFrame(const pf::gfx::Rect& frame,
                                                               const std::shared_ptr<NREditProfileBriefViewProtocol>& delegate);
  NREditProfileBriefView(const pf::gfx::Rect& frame, const std::shared_ptr<NREditProfileBriefViewProtocol>& delegate);
  ~NREditProfileBriefView() override;

  void setSummary(const std::string& summary);
  std::string summary() const;
  void setHeadImageView(const std::shared_ptr<const pf::gfx::Image>& image);
  // YES within the limit; otherwise shows the over-length menu.
  bool isSummaryLengthNormal();
  void updateCharacterCounter();
  void handleMoreText();
  // Shows an open over-length menu again after a rotation.
  void relayoutActionSheet();
  void editSummary();
  void hideKeyboard();
  void onHeadImageClicked();

  const std::shared_ptr<pf::ui::TextView>& textView() const { return textView_; }
  const std::shared_ptr<pf::ui::Button>& headButton() const { return headButton_; }
  const std::shared_ptr<pf::ui::Button>& changeFaceButton() const { return changeFaceButton_; }
  const std::shared_ptr<pf::ui::ImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<pf::ui::Button>& textCountButton() const { return textCountButton_; }
  const std::shared_ptr<pf::ui::ActionSheet>& actionSheet() const { return actionSheet_; }

  void textViewDidChange(pf::ui::TextView& textView) override;
  void textViewDidBeginEditing(pf::ui::TextView& textView) override;
  void clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) override;
  void didDismissWithButtonIndex(pf::ui::ActionSheet& sheet, long index) override;

 private:
  void build();

  std::weak_ptr<NREditProfileBriefViewProtocol> delegate_;
  std::shared_ptr<pf::ui::ImageView> headImageView_;
  std::shared_ptr<pf::ui::Button> headButton_;
  std::shared_ptr<pf::ui::Button> changeFaceButton_;
  std::shared_ptr<pf::ui::TextView> textView_;
  std::shared_ptr<pf::ui::ImageView> bgImageView_;
  std::shared_ptr<pf::ui::Button> textCountButton_;
  std::shared_ptr<pf::ui::ActionSheet> actionSheet_;
  int indexOfCutOff_ = 0;
};
