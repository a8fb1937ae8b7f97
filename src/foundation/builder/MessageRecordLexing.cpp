// The steps on a display record: its source text, its element list, the
// element list of the record it quotes, and its text for sharing.

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecordTool.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/Format.h"

namespace {

std::string localized(std::string_view key) {
  return pf::core::Bundle::mainBundle()->localizedStringForKey(key);
}

}  // namespace

// The texts are lexed here, against this answer's accounts and walls, but
// kept as runs: the element objects are made when a view first asks.
bool MessageRecordTool::buildMsgRecord(NRDataMsgRecord& record,
                                       const std::shared_ptr<NRLexerProtocol>& lexerDelegate) {
  if (!lexerDelegate) return false;
  buildSource(record);
  const auto service = NRMessageTextLexing::shared();
  const NROptString& content = record.content();
  record.setLexedText(service ? service->lexMsgText(content ? std::string_view(*content) : std::string_view(),
                                                    lexerDelegate, NRLexedTextForm{})
                              : nullptr);
  return buildrefMsgRecord(record.refMsgRecord(), lexerDelegate);
}

bool MessageRecordTool::buildrefMsgRecord(const std::shared_ptr<NRDataMsgRecord>& refMsgRecord,
                                          const std::shared_ptr<NRLexerProtocol>& lexerDelegate) {
  if (!refMsgRecord) return true;
  NRDataMsgRecord& q = *refMsgRecord;
  buildSource(q);

  const auto& author = q.account();
  const int status = q.status();
  bool byCurrentUser = false;
  if (status == 2 && author && author->accountId()) {
    const auto currentUser = NRConfig::unOfCurrentUser();
    byCurrentUser = currentUser && NRAccountIdEquals(*author->accountId(), *currentUser);
  }
  const bool removed = (status == 1 || status == 2 || status == 3) && !byCurrentUser;
  // The quoted text is read where it is; only the removed-message text is made.
  const std::string removedText = removed ? localized("str_original_text_deleted") : std::string();
  const std::string_view text =
      removed ? std::string_view(removedText) : (q.content() ? std::string_view(*q.content()) : std::string_view());

  const auto service = NRMessageTextLexing::shared();
  if (!service) {
    q.setElementArray(nullptr);
    return true;
  }
  NRLexedTextForm form;
  form.listAlways = true;
  form.keepsText = removed;
  // The author line: only for a quoted message that is shown, and only when
  // its author is known (an unknown author has no name or id to show).
  if ((status == 0 || byCurrentUser) && author) {
    form.lead.reserve(author->isVIP() ? 3 : 2);
    form.lead.push_back(NRElementFields{kElementTypeAccount, author->nickName(), author->accountId()});
    if (author->isVIP()) form.lead.push_back(NRElementFields{kElementTypePicture, kVipMarkImageName, std::nullopt});
    form.lead.push_back(NRElementFields{kElementTypeText, ":", std::nullopt});
  }
  q.setLexedText(service->lexMsgText(text, lexerDelegate, std::move(form)));
  return true;
}

namespace {

// The source texts this thread made last, one shared copy of each: a page of
// records names a handful of clients and groups.
std::shared_ptr<const NROptString> sharedSourceText(std::string text) {
  constexpr std::size_t kKept = 256;
  thread_local std::unordered_map<std::string, std::shared_ptr<const NROptString>> kept;
  if (auto it = kept.find(text); it != kept.end()) return it->second;
  if (kept.size() >= kKept) kept.clear();
  auto shared = std::make_shared<const NROptString>(text);
  kept.emplace(std::move(text), shared);
  return shared;
}

}  // namespace

void MessageRecordTool::buildSource(NRDataMsgRecord& record) {
  const auto& wqName = record.wqName();
  if (wqName && !wqName->empty()) {
    record.setSharedShowSource(sharedSourceText(pf::core::format("%@%@", localized("str_mgtimeline_origin"), *wqName)));
    return;
  }
  const std::string client = NRMessageOrigin::nameForClientId(pf::core::format("%d", record.extSource()));
  record.setSharedShowSource(sharedSourceText(pf::core::format("%@%@", localized("str_from_origion"), client)));
}

std::string MessageRecordTool::createContentShareText(const NRDataMsgRecord& record) {
  std::string text;
  const auto& elements = record.elementArray();
  const auto service = NRMessageTextLexing::shared();
  if (!elements || !service) return text;
  for (const auto& element : *elements) {
    if (!element) continue;
    const NRElementFields f = service->elementFields(*element);
    if (f.type == kElementTypeAccount) {
      // An account element without an id has nothing to name.
      if (f.pelToId) text += pf::core::format("@%@", *f.pelToId);
    } else if (f.type != kElementTypePicture && f.text && !f.text->empty()) {
      text += *f.text;
    }
  }
  return text;
}
