/*
 * Chooses the wording that marks a message's kind and returns it as a tag element followed by a
 * space, ready to be inserted into a message's element list. The first matching case wins, so a
 * type 2 message in text type 9 gets the retweet wording even if layoutMsg has type 4. Callers
 * must handle nullopt, which means no tag.
 */
#include "pictures_ui/NRPictureKindTag.h"

#include <string>

#include "foundation/MessageRecords.h"
#include "pf/core/Bundle.h"
#include "richtext/NRElement.h"

std::optional<std::vector<std::shared_ptr<NRElement>>> tagElementArrayForMsg(const NRDataMsgRecord& msg, int textType,
                                                                             const NRDataMsgRecord* layoutMsg) {
  const char* key = nullptr;
  if (msg.type() == 2 && textType == 9)
    key = "str_rawimage_msgtype_retweet";
  else if ((layoutMsg && layoutMsg->type() == 4) || msg.type() == 5)
    key = "str_rawimage_msgtype_dialog";
  else if (msg.type() == 7 && textType == 11)
    key = "str_rawimage_msgtype_comment";
  if (!key) return std::nullopt;
  const std::string text = pf::core::Bundle::mainBundle()->localizedStringForKey(key);
  if (text.empty() || text == key) return std::nullopt;  // no wording in the table
  auto tag = std::make_shared<NRElement>();
  tag->setType(kNRElementTypeKindTag);
  tag->setText(text);
  auto space = std::make_shared<NRElement>();
  space->setType(NRElementTypeText);
  space->setText(std::string(" "));
  return std::vector<std::shared_ptr<NRElement>>{tag, space};
}
