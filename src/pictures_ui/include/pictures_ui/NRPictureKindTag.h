#pragma once
// The kind tag put after the author's nickname in the text blocks of the
// picture screens: "转播"-style words for a repost, a dialogue or a comment,
// by the message's type and the text type of the layout.

#include <memory>
#include <optional>
#include <vector>

class NRDataMsgRecord;
class NRElement;

inline constexpr int kNRElementTypeKindTag = 10;

// Two elements (the tag's text as type 10, then a space as type 0), or
// nothing when the message gets no tag or the string table has no text.
// `layoutMsg` is the layout's own message (it may differ from `msg`).
std::optional<std::vector<std::shared_ptr<NRElement>>> tagElementArrayForMsg(const NRDataMsgRecord& msg, int textType,
                                                                             const NRDataMsgRecord* layoutMsg);
