#pragma once
// The tap target laid over one glyph run of a link, topic or mention in
// styled text. This is the button's model: its frame and enlarged hit area,
// its target value and GUID, and its highlight, which it shares with every
// other button of the same GUID (all glyph runs of one wrapped link light up
// together) through the "NRElementButtonDidHighlight" notification on the
// default centre. The on-screen control wraps this model. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/core/Object.h"
#include "pf/gfx/Geometry.h"

namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class BitmapContext;
class TextFrame;
}  // namespace pf::gfx

enum class NRElementButtonKind { Link, Topic, User };

// Which kinds of run get a button (the kinds whose taps someone handles).
struct NRElementButtonKinds {
  bool links = true;
  bool topics = true;
  bool users = true;
};

class NRElementButton : public pf::core::Object {
 public:
  // object = the button whose highlight changed; user info
  // {"Highlighted": bool, "GUID": the button's GUID}.
  static constexpr const char* kDidHighlightNotification = "NRElementButtonDidHighlight";
  static constexpr const char* kHighlightedKey = "Highlighted";
  static constexpr const char* kGUIDKey = "GUID";
  // The smallest tappable area given to buttons over text runs.
  static constexpr pf::gfx::Size kTextRunMinimumHitSize{25, 25};

  // A button over the frame, observing the highlight notification until it
  // goes away.
  static std::shared_ptr<NRElementButton> initWithFrame(const pf::gfx::Rect& frame);
  ~NRElementButton() override;

  // The buttons for the link, topic and mention runs of a laid-out frame:
  // one per non-empty glyph run whose attributes carry "DTLink", else
  // "DTTopic", else "DTUser" (the first found decides the kind), over the
  // run's frame rounded (x down, y up, width and height to the nearest whole
  // number), with the value, the run's "DTGUID", a minimum hit size of
  // 25 x 25 and the run's start as tag. Kinds not asked for get none.
  static std::vector<std::shared_ptr<NRElementButton>> buttonsForLayoutFrame(const pf::gfx::TextFrame& frame,
                                                                             NRElementButtonKinds kinds = {});
  // A glyph run's frame as its button gets it: x down, y up, width and
  // height to the nearest whole number.
  static pf::gfx::Rect roundedRunFrame(const pf::gfx::Rect& runFrame);

  // Frame in the parent's coordinates; bounds in the button's own (origin 0).
  const pf::gfx::Rect& frame() const { return frame_; }
  // A non-empty frame is grown about its centre to the minimum hit size.
  void setFrame(const pf::gfx::Rect& frame);
  pf::gfx::Rect bounds() const { return {0, 0, frame_.size.width, frame_.size.height}; }
  // Insets that keep the content (the run's own box) where the run is.
  const pf::gfx::EdgeInsets& contentEdgeInsets() const { return insets_; }
  pf::gfx::Rect contentRect() const;

  const pf::gfx::Size& minimumHitSize() const { return minimumHitSize_; }
  void setMinimumHitSize(pf::gfx::Size size);

  NRElementButtonKind kind() const { return kind_; }
  void setKind(NRElementButtonKind kind) { kind_ = kind; }
  const std::optional<std::string>& url() const { return url_; }
  void setUrl(std::optional<std::string> url) { url_ = std::move(url); }
  const std::optional<std::string>& peltoId() const { return peltoId_; }
  void setPeltoId(std::optional<std::string> id) { peltoId_ = std::move(id); }
  const std::optional<std::string>& topicString() const { return topicString_; }
  void setTopicString(std::optional<std::string> topic) { topicString_ = std::move(topic); }
  const std::optional<std::string>& guid() const { return guid_; }
  void setGuid(std::optional<std::string> guid) { guid_ = std::move(guid); }
  std::int64_t tag() const { return tag_; }
  void setTag(std::int64_t tag) { tag_ = tag; }

  bool isUserInteractionEnabled() const { return true; }
  bool isEnabled() const { return true; }
  bool isOpaque() const { return false; }

  bool isHighlighted() const { return highlighted_; }
  // Sets the state and asks for a redraw; with a GUID, tells the other
  // buttons of that GUID.
  void setHighlighted(bool highlighted);
  // Another button of the same GUID changed: take its state without telling
  // anyone, and redraw. The button's own notification is ignored.
  void highlightNotification(const pf::core::Notification& notification);

  // How many redraws were asked for.
  std::uint64_t displayRequests() const { return displayRequests_; }
  // Draws the button in its own coordinates: when highlighted, a rounded
  // rectangle (radius 3) over the content rectangle in grey 0.73 at alpha 0.4.
  void drawRect(pf::gfx::BitmapContext& context) const;

  NRElementButton();  // use initWithFrame

 private:
  void updateHitArea();

  pf::gfx::Rect frame_;
  pf::gfx::EdgeInsets insets_;
  pf::gfx::Size minimumHitSize_;
  NRElementButtonKind kind_ = NRElementButtonKind::Link;
  std::optional<std::string> url_;
  std::optional<std::string> peltoId_;
  std::optional<std::string> topicString_;
  std::optional<std::string> guid_;
  std::int64_t tag_ = 0;
  bool highlighted_ = false;
  std::uint64_t displayRequests_ = 0;
};
