#pragma once
// One row of a conversation: a bubble content in a 480-point row, own
// messages aligned to the right edge; in the page's delete mode a check mark
// slides in at the left and own bubbles move 32 points aside. No selection
// highlight. Main thread only.

#include <memory>

#include "private_messages_ui/NRPrivateMsgContactsCell.h"

namespace pf::ui {
class ImageView;
}
class NRPrivateMsgConversationContent;

class NRPrivateMsgConversationCell : public NRPrivateMsgContactsCell {
 public:
  static constexpr const char* kCheckDefault = "t_pelto_letter_content_chose_default.png";
  static constexpr const char* kCheckPressed = "t_pelto_letter_content_chose_pressed.png";
  static constexpr double kEditShift = 32;
  static constexpr double kEditDuration = 0.3;

  using NRPrivateMsgContactsCell::NRPrivateMsgContactsCell;
  ~NRPrivateMsgConversationCell() override;

  static std::shared_ptr<NRPrivateMsgConversationCell> initWithStyle(
      int style, const std::string& reuseIdentifier, const LayoutRef& layout,
      const std::shared_ptr<NRMsgItemViewProtocol>& delegate);

  std::shared_ptr<NRPrivateMsgConversationContent> conversationContent() const;
  OptText imageThumbnailUrl() const override;

  void buildSubView() override;
  void setChecked(bool checked);
  bool checked() const { return checked_; }
  void setEditing(bool editing, bool animated = false) override;
  void setSelected(bool selected, bool animated = false) override {}
  void setLayoutIfEditing(bool editing) override {}
  void setFailedMark() override {}
  void setNewMsgMark() override {}
  void layoutSubviews() override;
  // Bubbles stand on the page's ground without row lines.
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override {}

  const std::shared_ptr<pf::ui::ImageView>& checkView() const { return checkView_; }

 private:
  bool isOwn() const;

  std::shared_ptr<pf::ui::ImageView> checkView_;
  bool checked_ = false;
  bool editingMode_ = false;
};
