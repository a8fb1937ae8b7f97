/*
 * Builds the debugging texts of the two account records, one property per line, with "(null)" for
 * an absent string.
 */
#include "foundation/AccountRecords.h"

#include "records/Describe.h"

using nr_describe::text;

std::string NRDataSimpleAccount::description() const {
  // The second label is "nickname" here but "nickName" in NRDataAccount's text.
  return "accountId:" + text(accountId_) + "\nnickname:" + text(nickName_) + "\nfaceUrl:" + text(faceUrl_);
}

std::string NRDataAccount::description() const {
  return "accountId:" + text(accountId_) + "\nnickName:" + text(nickName_) + "\nfaceUrl:" + text(faceUrl_);
}
