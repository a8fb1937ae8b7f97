/*
 * Copies the message that a record quotes and cuts its elements up to and including the first lone
 * ":". Returns null when there is no quoted message.
 */
#include "timeline_ui/NRQuotedMessage.h"

#include "foundation/MessageRecords.h"
#include "richtext/NRElement.h"

std::shared_ptr<NRDataMsgRecord> quotedMessageWithoutAuthor(const std::shared_ptr<NRDataMsgRecord>& record) {
  if (!record || !record->refMsgRecord()) return nullptr;
  auto copy = record->refMsgRecord()->copy();
  auto elements = std::make_shared<NRElementList>();
  if (auto original = copy->elementArray()) *elements = *original;
  // Without such an element the whole list is kept; the erase works on a new list.
  for (std::size_t i = 0; i < elements->size(); ++i) {
    const auto& e = (*elements)[i];
    if (e && e->type() == 0 && e->text() && *e->text() == ":") {
      elements->erase(elements->begin(), elements->begin() + static_cast<std::ptrdiff_t>(i) + 1);
      break;
    }
  }
  copy->setElementArray(elements);
  return copy;
}
