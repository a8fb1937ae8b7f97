// The steps on a display record: its source text, its element list, the
// element list of the record it quotes, and its text for sharing.

#include <algorithm>
#include <iterator>
#include <string>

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

bool MessageRecordTool::buildMsgRecord(NRDataMsgRecord& record,
                                       const std::shared_ptr<NRLexerProtocol>& lexerDelegate) {
  if (!lexerDelegate) return false;
  buildSource(record);
  const auto service = NRMessageTextLexing::shared();
  record.setElementArray(service ? service->parseMsgText(record.content().value_or(std::string()), lexerDelegate)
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
  const std::string text = removed ? localized("str_original_text_deleted") : q.content().value_or(std::string());

  const auto service = NRMessageTextLexing::shared();
  if (!service) {
    q.setElementArray(nullptr);
    return true;
  }
  auto elements = service->parseMsgText(text, lexerDelegate);
  if (!elements) elements = NRMakeList<std::shared_ptr<NRElement>>();

  // The author line: only for a quoted message that is shown, and only when
  // its author is known (an unknown author has no name or id to show).
  if ((status == 0 || byCurrentUser) && author) {
    // The line and the text in a list of their exact size (an insert at the
    // front would leave the list with room for twice as many).
    std::vector<std::shared_ptr<NRElement>> line;
    line.reserve(elements->size() + (author->isVIP() ? 3 : 2));
    line.push_back(service->makeElement(kElementTypeAccount, author->nickName(), author->accountId()));
    if (author->isVIP()) line.push_back(service->makeElement(kElementTypePicture, kVipMarkImageName, std::nullopt));
    line.push_back(service->makeElement(kElementTypeText, ":", std::nullopt));
    std::move(elements->begin(), elements->end(), std::back_inserter(line));
    *elements = std::move(line);
  }
  q.setElementArray(std::move(elements));
  return true;
}

void MessageRecordTool::buildSource(NRDataMsgRecord& record) {
  const auto& wqName = record.wqName();
  if (wqName && !wqName->empty()) {
    record.setShowSource(pf::core::format("%@%@", localized("str_mgtimeline_origin"), *wqName));
    return;
  }
  const std::string client = NRMessageOrigin::nameForClientId(pf::core::format("%d", record.extSource()));
  record.setShowSource(pf::core::format("%@%@", localized("str_from_origion"), client));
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
