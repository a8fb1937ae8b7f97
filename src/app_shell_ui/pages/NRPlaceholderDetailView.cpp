/*
 * A detail page with two labels: the class name chosen for the request's kind, and below it a line
 * saying what the request points at. make() creates the page and then calls build(), which fills
 * the content view. Both labels are derived from the stored request, so a change to how a kind is
 * shown belongs in pageClassName() or subject().
 */
#include "app_shell_ui/NRPlaceholderDetailView.h"

#include <string>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

const char* NRDetailRequest::pageClassName(NRDetailKind kind) {
  switch (kind) {
    case NRDetailKind::MsgDetail: return "NRMsgDetailView";
    case NRDetailKind::Topic: return "NRTopicView";
    case NRDetailKind::GuestProfile: return "NRGuestProfileRootView";
    case NRDetailKind::PrivateMessage: return "NRPrivateMessageDetailView";
    case NRDetailKind::MicroGroupProfile: return "NRMicroGroupProfileRootView";
  }
  // The switch has no default, so compilers can warn when a new kind is left out; this name covers
  // a value outside the listed kinds.
  return "YLView";
}

NRPlaceholderDetailView::NRPlaceholderDetailView(const Rect& frame, NRDetailRequest request)
    : YLView(frame), request_(std::move(request)) {}

NRPlaceholderDetailView::~NRPlaceholderDetailView() = default;

std::shared_ptr<NRPlaceholderDetailView> NRPlaceholderDetailView::make(const NRDetailRequest& request,
                                                                        const Rect& frame) {
  auto page = YLView::create<NRPlaceholderDetailView>(frame, request);
  // The labels are made here and not in the constructor, so a page created without make() stays
  // blank.
  page->build();
  return page;
}

std::string NRPlaceholderDetailView::subject() const {
  const auto& r = request_;
  switch (r.kind) {
    case NRDetailKind::MsgDetail:
      // A full record wins over a bare id: with no record and msgId 42 the text is "message 42".
      if (r.msgRecord) return "message " + std::to_string(r.msgRecord->msgId());
      if (r.msgId) return "message " + std::to_string(*r.msgId);
      return "message";
    case NRDetailKind::Topic:
      // Both the topic and its text must be present; the text "news" gives "#news#".
      return r.topic && r.topic->text() ? "#" + *r.topic->text() + "#" : "topic";
    case NRDetailKind::GuestProfile:
      // An account object hides the request's own nickName and accountId. Within each source the
      // nickname comes first, then the id, then nothing, which leaves a bare "@".
      if (r.account) return std::string("@").append(r.account->nickName().value_or(r.account->accountId().value_or("")));
      return std::string("@").append(r.nickName.value_or(r.accountId.value_or("")));
    case NRDetailKind::PrivateMessage:
      return r.replyFlag ? "conversation (reply)" : "conversation";
    case NRDetailKind::MicroGroupProfile:
      // Group 7 named "Cats" gives "group 7 Cats"; without a name the trailing space is dropped
      // too.
      return "group " + std::to_string(r.groupId) + (r.groupName ? " " + *r.groupName : "");
  }
  return {};
}

void NRPlaceholderDetailView::build() {
  const auto& content = nrContentView();
  content->setBackgroundColor(pf::gfx::Color::white());
  title_ = std::make_shared<pf::ui::Label>(Rect(20, 20, bounds().size.width - 40, 30));
  title_->setFont(pf::gfx::Font::boldSystemFont(20));
  title_->setTextColor(pf::gfx::Color::rgb255(60, 70, 80));
  title_->setText(NRDetailRequest::pageClassName(request_.kind));
  content->addSubview(title_);
  subject_ = std::make_shared<pf::ui::Label>(Rect(20, 56, bounds().size.width - 40, 24));
  subject_->setFont(pf::gfx::Font::systemFont(17));
  subject_->setTextColor(pf::gfx::Color::rgb255(40, 110, 180));
  subject_->setText(subject());
  content->addSubview(subject_);
}
