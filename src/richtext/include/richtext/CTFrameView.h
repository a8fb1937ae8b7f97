#pragma once
// A view that shows one laid-out frame of styled text (such as the nickname
// and time line of a picture comment) and makes its link, topic and mention
// runs tappable: over every such glyph run it places an element button
// (NRElementButtonView.h), and a tap on one reaches the delegate, a page
// adopting NRMsgItemViewProtocol, with a null record. A kind of run whose
// operation the delegate does not answer gets no button.
//
// The view keeps neither the frame nor the delegate alive: the frame's owner
// (a cell layout) and the page outlive it. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "pf/ui/View.h"

namespace pf::gfx {
class TextFrame;
}
namespace pf::ui {
class Control;
}
class NRElementButtonView;
class NRMsgItemViewProtocol;

class CTFrameView : public pf::ui::View {
 public:
  // The smallest tappable area of a button.
  static constexpr pf::gfx::Size kButtonMinimumHitSize{25, 25};

  // A clear view that shows the frame; without a frame it shows nothing.
  static std::shared_ptr<CTFrameView> initWithFrame(const pf::gfx::Rect& frame,
                                                    const std::shared_ptr<const pf::gfx::TextFrame>& layoutFrame);
  static std::shared_ptr<CTFrameView> initWithFrame(const pf::gfx::Rect& frame);
  explicit CTFrameView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~CTFrameView() override;

  // The frame while its owner keeps it.
  std::shared_ptr<const pf::gfx::TextFrame> layoutFrame() const { return layoutFrame_.lock(); }

  std::shared_ptr<NRMsgItemViewProtocol> delegate() const { return delegate_.lock(); }
  // Stores the delegate (not retained) and asks it once which of the three
  // tap operations it answers.
  void setDelegate(const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  bool delegateAnswersUserClicked() const { return answersUser_; }
  bool delegateAnswersTopicClicked() const { return answersTopic_; }
  bool delegateAnswersUrlClicked() const { return answersUrl_; }

  // Sets the delegate, then places the buttons for the view's frame.
  void setAccessaryViewWithDelegate(const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  // Adds a button over every link, topic and mention run of the frame whose
  // kind the delegate answers ("DTLink" before "DTTopic" before "DTUser" at
  // the run's start), over the run's frame rounded (x down, y up, width and
  // height to the nearest whole number), tagged with the run's start. The
  // frame's string is locked meanwhile; layer changes do not animate.
  void layoutSubviewsForLayoutFrame(const std::shared_ptr<const pf::gfx::TextFrame>& layoutFrame);

  // One button each: the value, the run's GUID and the rounded frame.
  std::shared_ptr<NRElementButtonView> viewForLink(const std::string& url, const std::optional<std::string>& identifier,
                                                   const pf::gfx::Rect& frame);
  std::shared_ptr<NRElementButtonView> viewForTopic(const std::string& topic,
                                                    const std::optional<std::string>& identifier,
                                                    const pf::gfx::Rect& frame);
  std::shared_ptr<NRElementButtonView> viewForUser(const std::string& peltoId,
                                                   const std::optional<std::string>& identifier,
                                                   const pf::gfx::Rect& frame);

  // Button actions: the delegate's operation with a null record.
  void linkPressed(pf::ui::Control& button);
  void topicPressed(pf::ui::Control& button);
  void userPressed(pf::ui::Control& button);

  // The view's own drawing, then the frame's lines.
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  void connect(const std::shared_ptr<NRElementButtonView>& button);

  std::weak_ptr<const pf::gfx::TextFrame> layoutFrame_;
  std::weak_ptr<NRMsgItemViewProtocol> delegate_;
  bool answersUser_ = false;
  bool answersTopic_ = false;
  bool answersUrl_ = false;
};
