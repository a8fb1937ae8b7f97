#pragma once
// The message a row quotes, as the detail page opens it when the quoted part
// is tapped: a copy whose text starts after the quoted author's name and its
// ":" (the list shows the quote as "author: text").

#include <memory>

class NRDataMsgRecord;

// Null when `record` quotes nothing.
std::shared_ptr<NRDataMsgRecord> quotedMessageWithoutAuthor(const std::shared_ptr<NRDataMsgRecord>& record);
