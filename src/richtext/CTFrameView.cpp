/*
 * Draws a laid-out text frame and places buttons over its links, topics and users. The delegate
 * decides which kinds get buttons, and connect ties each button to the handler of its kind. A
 * press travels from the button through its model to the delegate. The view holds both the text
 * frame and the delegate weakly, so their owners must keep them alive.
 */
#include "richtext/CTFrameView.h"

#include "pf/core/Lock.h"
#include "pf/gfx/AttributedString.h"
#include "pf/gfx/TextLayouter.h"
#include "pf/ui/Transaction.h"
#include "richtext/NRElementButton.h"
#include "richtext/NRElementButtonView.h"
#include "richtext/NRMsgItemViewProtocol.h"

CTFrameView::CTFrameView(const pf::gfx::Rect& frame) : pf::ui::View(frame) {
  setOpaque(false);
  setBackgroundColor(pf::gfx::Color::clear());
}

CTFrameView::~CTFrameView() = default;

std::shared_ptr<CTFrameView> CTFrameView::initWithFrame(const pf::gfx::Rect& frame,
                                                        const std::shared_ptr<const pf::gfx::TextFrame>& layoutFrame) {
  auto view = std::make_shared<CTFrameView>(frame);
  // Not owned here: once the caller releases the frame, drawing and button layout do nothing.
  view->layoutFrame_ = layoutFrame;
  return view;
}

std::shared_ptr<CTFrameView> CTFrameView::initWithFrame(const pf::gfx::Rect& frame) {
  return std::make_shared<CTFrameView>(frame);
}

void CTFrameView::setDelegate(const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
  // The answers are asked once and cached, so a delegate that changes them later must be set
  // again.
  delegate_ = delegate;
  answersUser_ = delegate && delegate->answers(NRMsgItemViewProtocol::kUserClicked);
  answersTopic_ = delegate && delegate->answers(NRMsgItemViewProtocol::kTopicClicked);
  answersUrl_ = delegate && delegate->answers(NRMsgItemViewProtocol::kUrlClicked);
}

void CTFrameView::setAccessaryViewWithDelegate(const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
  // The delegate goes first, since the layout reads the cached answers to choose the kinds of
  // button. A delegate that answers none gets no buttons.
  setDelegate(delegate);
  layoutSubviewsForLayoutFrame(layoutFrame_.lock());
}

void CTFrameView::layoutSubviewsForLayoutFrame(const std::shared_ptr<const pf::gfx::TextFrame>& layoutFrame) {
  if (!layoutFrame) return;
  pf::ui::Transaction::begin();
  pf::ui::Transaction::setDisableActions(true);
  {
    // Keeps another thread from changing the string while its runs are read.
    std::shared_ptr<const pf::gfx::AttributedString> string = layoutFrame->attributedString();
    // Optional because a frame may have no string to lock on. The lock ends with this block,
    // before the transaction is committed.
    std::optional<pf::core::Synchronized> lock;
    if (string) lock.emplace(std::shared_ptr<const void>(string));

    NRElementButtonKinds kinds;
    kinds.links = answersUrl_;
    kinds.topics = answersTopic_;
    kinds.users = answersUser_;
    if (kinds.links || kinds.topics || kinds.users) {
      for (auto& model : NRElementButton::buttonsForLayoutFrame(*layoutFrame, kinds)) {
        auto button = NRElementButtonView::withModel(std::move(model));
        // Connected before it is added, so the button has its target by the time it is in the
        // view.
        connect(button);
        addSubview(button);
      }
    }
  }
  pf::ui::Transaction::commit();
}

namespace {

// Sets what the three kinds of button share. The kind must be right before connect is called, as
// it alone selects the press handler.
std::shared_ptr<NRElementButton> makeModel(NRElementButtonKind kind, const std::optional<std::string>& identifier,
                                           const pf::gfx::Rect& frame) {
  auto model = NRElementButton::initWithFrame(frame);
  model->setKind(kind);
  model->setMinimumHitSize(CTFrameView::kButtonMinimumHitSize);
  model->setGuid(identifier);
  return model;
}

}  // namespace

// The button returned is connected but not added as a subview; the caller places it. The same
// holds for the topic and user variants.
std::shared_ptr<NRElementButtonView> CTFrameView::viewForLink(const std::string& url,
                                                              const std::optional<std::string>& identifier,
                                                              const pf::gfx::Rect& frame) {
  auto model = makeModel(NRElementButtonKind::Link, identifier, frame);
  model->setUrl(url);
  auto button = NRElementButtonView::withModel(std::move(model));
  connect(button);
  return button;
}

std::shared_ptr<NRElementButtonView> CTFrameView::viewForTopic(const std::string& topic,
                                                               const std::optional<std::string>& identifier,
                                                               const pf::gfx::Rect& frame) {
  auto model = makeModel(NRElementButtonKind::Topic, identifier, frame);
  model->setTopicString(topic);
  auto button = NRElementButtonView::withModel(std::move(model));
  connect(button);
  return button;
}

std::shared_ptr<NRElementButtonView> CTFrameView::viewForUser(const std::string& peltoId,
                                                              const std::optional<std::string>& identifier,
                                                              const pf::gfx::Rect& frame) {
  auto model = makeModel(NRElementButtonKind::User, identifier, frame);
  model->setPeltoId(peltoId);
  auto button = NRElementButtonView::withModel(std::move(model));
  connect(button);
  return button;
}

void CTFrameView::connect(const std::shared_ptr<NRElementButtonView>& button) {
  // The lock fails while the view has no shared owner, for example in its constructor, and the
  // button then stays without a target.
  auto object = weak_from_this().lock();
  if (!button || !object) return;  // only a shared view is a target
  auto self = std::static_pointer_cast<CTFrameView>(object);
  switch (button->model()->kind()) {
    case NRElementButtonKind::Link:
      button->addTarget(self, &CTFrameView::linkPressed, pf::ui::kControlEventTouchUpInside);
      break;
    case NRElementButtonKind::Topic:
      button->addTarget(self, &CTFrameView::topicPressed, pf::ui::kControlEventTouchUpInside);
      break;
    case NRElementButtonKind::User:
      button->addTarget(self, &CTFrameView::userPressed, pf::ui::kControlEventTouchUpInside);
      break;
  }
}

namespace {
NRElementButton* modelOf(pf::ui::Control& button) {
  // A control of another type gives null, which the handlers treat as nothing to do. Otherwise the
  // pointer is borrowed from the button's view and not owned.
  auto* view = dynamic_cast<NRElementButtonView*>(&button);
  return view ? view->model().get() : nullptr;
}
}  // namespace

void CTFrameView::linkPressed(pf::ui::Control& button) {
  NRElementButton* model = modelOf(button);
  auto delegate = delegate_.lock();
  // The press is dropped if the model has no URL or the delegate is gone. The local strong
  // reference keeps the delegate alive through the call.
  if (!model || !model->url() || !delegate) return;
  // Delegates must accept null as the first argument; the same goes for topics and users.
  delegate->urlClicked(nullptr, model->url());
}

void CTFrameView::topicPressed(pf::ui::Control& button) {
  NRElementButton* model = modelOf(button);
  auto delegate = delegate_.lock();
  if (!model || !model->topicString() || !delegate) return;
  delegate->topicClicked(nullptr, model->topicString());
}

void CTFrameView::userPressed(pf::ui::Control& button) {
  NRElementButton* model = modelOf(button);
  auto delegate = delegate_.lock();
  if (!model || !model->peltoId() || !delegate) return;
  // Beyond the id the button's model gives nothing to pass on, so the last argument is left empty.
  delegate->userClicked(nullptr, model->peltoId(), std::nullopt);
}

void CTFrameView::drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) {
  // The base class draws first so that the text lies on top. The frame is then drawn whole,
  // whatever part rect names.
  pf::ui::View::drawRect(context, rect);
  if (auto frame = layoutFrame_.lock()) frame->draw(context);
}
