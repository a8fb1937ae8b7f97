#pragma once
// The strip under the editor's text: the word counter and the drafts button
// on the left; then, by kind of post, the location control, the #, @,
// emoticon, camera and album buttons, or a checkbox. Every button carries a
// tag (10 to 18) and every tap reaches the delegate (the edit view) as
// toolbarButtonClicked. Main thread only.

#include <cstdint>
#include <memory>

#include "compose/NRCheckboxView.h"
#include "compose/NREditControlView.h"
#include "compose/NRLocationControlView.h"
#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui

class NREditToolBarViewDelegate {
 public:
  virtual ~NREditToolBarViewDelegate() = default;
  virtual void toolbarButtonClicked(const std::shared_ptr<pf::ui::Button>& button) = 0;
  virtual void toolbarCheckBoxClicked(bool checked) = 0;
};

enum NREditToolTag : long {
  kToolTagLocation = 10,
  kToolTagPlaceName = 11,
  kToolTagSharp = 12,
  kToolTagAt = 13,
  kToolTagFace = 14,
  kToolTagCamera = 15,
  kToolTagPicture = 16,
  kToolTagClear = 17,
  kToolTagDraft = 18,
};

class NREditToolBarView : public pf::ui::View,
                          public NRCheckboxDelegate,
                          public NREditControlDelegate,
                          public NRLocationControlViewDelegate {
 public:
  static constexpr double kButtonY = 6;
  static constexpr double kGap = 10;
  static constexpr double kRightGroupX = 530;
  static constexpr double kCheckboxX = 368;
  static constexpr double kLocationX = 204;
  static constexpr double kFade = 0.5;

  static std::shared_ptr<NREditToolBarView> initWithFrame(const pf::gfx::Rect& frame, std::int32_t type);
  explicit NREditToolBarView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NREditToolBarView() override;

  void relayoutViewsWithType(std::int32_t type);
  void showCheckBox(bool show, bool checked);
  void setJokeButtonType(std::int32_t type);
  std::int32_t jokeButtonType() const { return jokeType_; }
  void addDraftButton(bool animated);
  void removeDraftButton(bool animated);
  bool isAvailableForDraftButton() const;

  // The action of every tagged button and what the counter and the location
  // control pass up.
  void buttonClicked(const std::shared_ptr<pf::ui::Button>& sender) override;
  void checkboxChecked(bool checked) override;

  const std::shared_ptr<NREditControlView>& editControlView() const { return editControlView_; }
  const std::shared_ptr<pf::ui::Button>& draftButton() const { return draftButton_; }
  const std::shared_ptr<NRLocationControlView>& locationControlView() const { return locationControlView_; }
  const std::shared_ptr<pf::ui::Button>& sharpButton() const { return sharpButton_; }
  const std::shared_ptr<pf::ui::Button>& atButton() const { return atButton_; }
  const std::shared_ptr<pf::ui::Button>& faceButton() const { return faceButton_; }
  const std::shared_ptr<pf::ui::Button>& cameraButton() const { return cameraButton_; }
  const std::shared_ptr<pf::ui::Button>& picButton() const { return picButton_; }
  const std::shared_ptr<NRCheckboxView>& checkbox() const { return checkbox_; }
  std::shared_ptr<NREditToolBarViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NREditToolBarViewDelegate> d) { delegate_ = std::move(d); }

 private:
  void build(std::int32_t type);
  std::shared_ptr<pf::ui::Button> makeButton(long tag, const char* normal, const char* pressed);
  std::shared_ptr<NREditToolBarView> self();

  std::shared_ptr<NREditControlView> editControlView_;
  std::shared_ptr<pf::ui::Button> draftButton_;
  std::shared_ptr<NRLocationControlView> locationControlView_;
  std::shared_ptr<pf::ui::Button> sharpButton_;
  std::shared_ptr<pf::ui::Button> atButton_;
  std::shared_ptr<pf::ui::Button> faceButton_;
  std::shared_ptr<pf::ui::Button> cameraButton_;
  std::shared_ptr<pf::ui::Button> picButton_;
  std::shared_ptr<NRCheckboxView> checkbox_;
  std::shared_ptr<pf::ui::ImageView> background_;
  std::weak_ptr<NREditToolBarViewDelegate> delegate_;
  std::int32_t jokeType_ = 0;
};
