/*
 * Turns the link, topic and user runs of a laid-out text frame into button models, and keeps
 * buttons with the same guid highlighted together. buttonsForLayoutFrame makes them through
 * initWithFrame, which also subscribes each one to the highlight notification. setHighlighted
 * stores the state and posts it; highlightNotification takes it over in the other buttons without
 * posting again, so a change travels one step and stops. The frame may be larger than the text it
 * covers: insets_ records the difference, and contentRect takes it off for drawing.
 */
#include "richtext/NRElementButton.h"

#include <algorithm>
#include <cmath>

#include "pf/core/NotificationCenter.h"
#include "pf/gfx/AttributedString.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/TextLayouter.h"
#include "richtext/NRAttributedElement.h"

NRElementButton::NRElementButton() = default;

std::shared_ptr<NRElementButton> NRElementButton::initWithFrame(const pf::gfx::Rect& frame) {
  auto button = std::make_shared<NRElementButton>();
  // With a strong capture the callback would keep the button alive, and the destructor that
  // unregisters it could not run while it stayed registered.
  std::weak_ptr<NRElementButton> weak = button;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      button, kDidHighlightNotification, [weak](const pf::core::Notification& n) {
        if (auto self = weak.lock()) self->highlightNotification(n);
      });
  button->setFrame(frame);
  return button;
}

NRElementButton::~NRElementButton() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void NRElementButton::setFrame(const pf::gfx::Rect& frame) {
  frame_ = frame;
  if (!frame.isEmpty()) updateHitArea();
}

void NRElementButton::setMinimumHitSize(pf::gfx::Size size) {
  // Without this return a repeated call would measure the frame already grown, find nothing to add
  // and reset the insets.
  if (size == minimumHitSize_) return;
  minimumHitSize_ = size;
  updateHitArea();
}

void NRElementButton::updateHitArea() {
  const double width = frame_.size.width, height = frame_.size.height;
  // For a 20 by 30 frame at (10, 10) and a minimum of 40 by 40, dw is 20 and dh is 10: the insets
  // become 5, 10, 5, 10 and the frame (0, 5, 40, 40).
  const double dw = std::max(0.0, minimumHitSize_.width - width);
  const double dh = std::max(0.0, minimumHitSize_.height - height);
  if (dw > 0 || dh > 0) {
    insets_ = {dh / 2, dw / 2, dh / 2, dw / 2};
    // The bounds grow and their origin stays: the view grows about its centre.
    const double newWidth = std::max(width, minimumHitSize_.width);
    const double newHeight = std::max(height, minimumHitSize_.height);
    frame_ = {frame_.origin.x + (width - newWidth) / 2, frame_.origin.y + (height - newHeight) / 2, newWidth,
              newHeight};
  } else {
    insets_ = {};
  }
}

pf::gfx::Rect NRElementButton::contentRect() const { return pf::gfx::insetRect(bounds(), insets_); }

void NRElementButton::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  ++displayRequests_;
  // Without a guid other buttons have nothing to match, so nothing is posted; the button itself
  // has changed by now.
  if (!guid_) return;
  pf::core::Dictionary info;
  info[kHighlightedKey] = highlighted;
  info[kGUIDKey] = *guid_;
  // A button not held by a shared pointer posts with no sender.
  pf::core::ObjectRef self = weak_from_this().lock();
  pf::core::NotificationCenter::defaultCenter().post(kDidHighlightNotification,
                                                     self ? pf::core::Value(self) : pf::core::Value(),
                                                     pf::core::Value(std::move(info)));
}

void NRElementButton::highlightNotification(const pf::core::Notification& notification) {
  const pf::core::ObjectRef* sender = notification.object.object();
  // The sender applied the change before posting. A post without a sender passes here and is
  // judged by its guid.
  if (sender && sender->get() == this) return;
  const std::string* guid = notification.userInfo[kGUIDKey].string();
  if (!guid || !guid_ || *guid != *guid_) return;
  highlighted_ = notification.userInfo[kHighlightedKey].toBool();
  ++displayRequests_;
}

void NRElementButton::drawRect(pf::gfx::BitmapContext& context) const {
  if (!highlighted_) return;
  context.saveGState();
  context.setFillColor(pf::gfx::Color::whiteLevel(0.73, 0.4));
  context.beginPath();
  context.addRoundedRect(contentRect(), 3);
  context.fillPath();
  context.restoreGState();
}

pf::gfx::Rect NRElementButton::roundedRunFrame(const pf::gfx::Rect& runFrame) {
  const pf::gfx::Rect r = runFrame.standardized();
  // (10.6, 4.2, 20.5, 14.4) becomes (10, 5, 21, 14): x goes down, y up, and the sizes to the
  // nearest whole number, halves away from zero.
  return {std::floor(r.origin.x), std::ceil(r.origin.y), std::round(r.size.width), std::round(r.size.height)};
}

std::vector<std::shared_ptr<NRElementButton>> NRElementButton::buttonsForLayoutFrame(
    const pf::gfx::TextFrame& frame, NRElementButtonKinds kinds) {
  std::vector<std::shared_ptr<NRElementButton>> buttons;
  const auto string = frame.attributedString();
  for (const pf::gfx::TextLine& line : frame.lines()) {
    for (const pf::gfx::GlyphRun& run : line.runs) {
      pf::gfx::TextAttributesRef attributes =
          run.attributes ? run.attributes : (string ? string->attributesAt(run.stringRange.location) : nullptr);
      if (!attributes) continue;
      const pf::core::Value& link = attributes->value(kNRLinkAttribute);
      const pf::core::Value& topic = attributes->value(kNRTopicAttribute);
      const pf::core::Value& user = attributes->value(kNRUserAttribute);
      NRElementButtonKind kind;
      const std::string* value;
      // The first attribute that holds a string decides the kind, in the order link, topic, user.
      // A run with both a link and a topic is a link, and with kinds.links off it gets no button,
      // not a topic one.
      if ((value = link.string())) {
        kind = NRElementButtonKind::Link;
      } else if ((value = topic.string())) {
        kind = NRElementButtonKind::Topic;
      } else if ((value = user.string())) {
        kind = NRElementButtonKind::User;
      } else {
        continue;
      }
      if (run.frame.isEmpty()) continue;
      const bool wanted = (kind == NRElementButtonKind::Link && kinds.links) ||
                          (kind == NRElementButtonKind::Topic && kinds.topics) ||
                          (kind == NRElementButtonKind::User && kinds.users);
      if (!wanted) continue;

      auto button = initWithFrame(roundedRunFrame(run.frame));
      button->setKind(kind);
      switch (kind) {
        case NRElementButtonKind::Link:
          button->setUrl(*value);
          break;
        case NRElementButtonKind::Topic:
          button->setTopicString(*value);
          break;
        case NRElementButtonKind::User:
          button->setPeltoId(*value);
          break;
      }
      // Grows the frame about the rounded run frame, whose place survives in the insets.
      button->setMinimumHitSize(kTextRunMinimumHitSize);
      if (const std::string* guid = attributes->value(kNRGUIDAttribute).string()) button->setGuid(*guid);
      button->setTag(static_cast<std::int64_t>(run.stringRange.location));
      buttons.push_back(std::move(button));
    }
  }
  return buttons;
}
