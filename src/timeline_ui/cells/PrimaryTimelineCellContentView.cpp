/*
 * Chooses what the name line of a timeline row shows. Private messages get two labels, placed one
 * after the other, while other messages get the author's name, with a kind icon for some types.
 */
#include "timeline_ui/PrimaryTimelineCellContentView.h"

#include <cmath>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRUtils.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Label.h"
#include "richtext/NRMsgDetailedCellLayout.h"

using pf::gfx::Rect;

PrimaryTimelineCellContentView::~PrimaryTimelineCellContentView() = default;

void PrimaryTimelineCellContentView::setNickNameFrame() {
  auto record = cellLayout_->dataMsgRecord();
  // Without a record the type is -1, which matches neither test below, so only the plain name
  // label is added.
  const int msgType = record ? record->msgType() : -1;
  if (msgType == 4) {
    // "Sent to" and the receiver's name in place of the author's.
    const Rect nick = cellLayout_->nicknameRect();
    auto font = pf::gfx::Font::boldSystemFont(cellLayout_->nicknameFontSize());
    auto make = [&](const std::string& text, double x, std::uint32_t colour) {
      const pf::gfx::Size size = pf::gfx::sizeWithFont(text, *font);
      // Rounding up keeps a fractional text width from being cut off by the label.
      auto label = std::make_shared<pf::ui::Label>(Rect(x, nick.origin.y, std::ceil(size.width), std::ceil(size.height)));
      label->setFont(font);
      label->setTextColor(NRUtils::colorWithRGB(colour));
      label->setBackgroundColor(pf::gfx::Color::clear());
      label->setText(text);
      addSubview(label);
      return label;
    };
    auto sendTo = make(pf::core::Bundle::mainBundle()->localizedStringForKey("PrivateMessage_sendTo"),
                       nick.origin.x, 0x333333);
    auto parent = record->parentAccount();
    // The name starts where the first label ends: a prefix at x 60 measuring 41.3 is widened to
    // 42, so the name begins at 102. A missing account or name leaves this label empty.
    make(parent ? parent->nickName().value_or("") : "", sendTo->frame().maxX(), 0x000000);
    return;
  }
  addNickNameLabel();
  if (msgType == 0 || msgType == 2 || msgType == 9 || msgType == 10) addKindIcon();
}
