#pragma once
// The skin chooser's panel, 135 points high and as wide as the screen: a row
// of nine thumbnail slots in a horizontal scroll view (tags 100 to 108, slot i
// at x 20 + 158 i), the built-in items first, then the account's own photos,
// then the add button in the first empty slot; delete (tags 110 to 114) and
// share (115 to 119) buttons on own photos. The add button opens the photo
// picker in a popover; a picked photo is stored and shown as the background
// and, unless the account said never, an alert offers to share it.

#include <memory>
#include <optional>
#include <string>

#include "pf/ui/AlertView.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/View.h"
#include "settings_ui/NRSkinPhotoPicker.h"

namespace pf::gfx {
class Image;
}
namespace pf::ui {
class Button;
class Control;
class ImageView;
}  // namespace pf::ui
class NRSkinContentViewProtocol;

class NRSkinContentView : public pf::ui::View,
                          public NRSkinPhotoPickerDelegate,
                          public pf::ui::PopoverControllerDelegate,
                          public pf::ui::AlertViewDelegate,
                          public pf::ui::ScrollViewDelegate {
 public:
  static constexpr double kHeight = 135;
  static constexpr double kSlotStep = 158;
  static constexpr double kSlotX = 20;
  static constexpr double kSlotY = 15;
  static constexpr double kSlotWidth = 138;
  static constexpr double kItemHeight = 105;
  static constexpr double kEmptyHeight = 110;
  static constexpr long kThumbTag = 100;
  static constexpr long kDeleteTagBase = 106;
  static constexpr long kShareTagBase = 111;
  static constexpr int kSlots = 9;

  static std::shared_ptr<NRSkinContentView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRSkinContentView(const pf::gfx::Rect& frame);
  ~NRSkinContentView() override;

  std::shared_ptr<NRSkinContentViewProtocol> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRSkinContentViewProtocol> delegate) { delegate_ = std::move(delegate); }

  static double contentWidthFor(int itemCount, double width);

  // Slots, marks and thumbnails.
  void initSkinBtnThumbImage();
  void rebuildSlots();
  void redrawMarks();
  void rotateToInterfaceOrientation(int orientation);
  void serviceWillEnterForeground();

  // Actions.
  void thumbButtonTouched(pf::ui::Control& control);
  void deleteButtonClicked(pf::ui::Control& control);
  void shareButtonClicked(pf::ui::Control& control);

  void imagePickerDidFinishPickingImage(NRSkinPhotoPicker& picker,
                                        const std::shared_ptr<pf::gfx::Image>& image) override;
  void popoverControllerDidDismissPopover(pf::ui::PopoverController& popover) override;
  void clickedButtonAtIndex(pf::ui::AlertView& alert, long index) override;

  std::shared_ptr<pf::ui::Button> buttonWithTag(long tag) const;
  const std::shared_ptr<pf::ui::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<pf::ui::ImageView>& backgroundView() const { return bgView_; }
  const std::shared_ptr<pf::ui::PopoverController>& imagePopover() const { return popover_; }
  const std::shared_ptr<pf::ui::Button>& imagePopoverOwnBtn() const { return imagePopoverOwnBtn_; }
  const std::shared_ptr<pf::ui::AlertView>& shareAlert() const { return shareAlert_; }
  long blankButtonTag() const { return blankTag_; }
  bool thumbsLoaded() const { return thumbsLoaded_; }

 private:
  void build();
  void openImagePicker(const std::shared_ptr<pf::ui::Button>& button);
  void dismissPopover(bool animated);
  void openEditor(const std::shared_ptr<const pf::gfx::Image>& image);
  void setOwnThumb(int slot);

  std::weak_ptr<NRSkinContentViewProtocol> delegate_;
  std::shared_ptr<pf::ui::ImageView> bgView_;
  std::shared_ptr<pf::ui::ScrollView> scrollView_;
  std::shared_ptr<pf::ui::PopoverController> popover_;
  std::shared_ptr<pf::ui::Button> imagePopoverOwnBtn_;
  std::shared_ptr<pf::ui::AlertView> shareAlert_;
  std::shared_ptr<const pf::gfx::Image> keptImage_;
  long blankTag_ = -1;
  bool thumbsLoaded_ = false;
  bool built_ = false;
};
