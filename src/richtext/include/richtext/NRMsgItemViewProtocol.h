#pragma once
// The tap protocol of message item views: how a view that shows message text
// tells the page showing it what the user tapped. Every operation is
// optional: a page says which ones it answers, and a sender asks before it
// sends (views over styled text make tap areas only for the kinds the page
// answers). Pages hold views that hold the page weakly.

#include <memory>
#include <optional>
#include <string>

class NRDataMsgRecord;

class NRMsgItemViewProtocol {
 public:
  // The operations, as bits of answeredOperations().
  enum Operation : unsigned {
    kUserClicked = 1u << 0,   // userClicked
    kTopicClicked = 1u << 1,  // topicClicked
    kUrlClicked = 1u << 2,    // urlClicked
  };

  virtual ~NRMsgItemViewProtocol();

  // The operations this page answers; none unless a page says so.
  virtual unsigned answeredOperations() const { return 0; }
  bool answers(Operation operation) const { return (answeredOperations() & operation) != 0; }

  // A mention tapped: the record (may be null), the account id and the nickname.
  virtual void userClicked(const std::shared_ptr<NRDataMsgRecord>& record, const std::optional<std::string>& pelToId,
                           const std::optional<std::string>& nickName) {}
  // A topic tapped: the record (may be null) and the topic text.
  virtual void topicClicked(const std::shared_ptr<NRDataMsgRecord>& record,
                            const std::optional<std::string>& topicString) {}
  // A link tapped: the record (may be null) and the address.
  virtual void urlClicked(const std::shared_ptr<NRDataMsgRecord>& record, const std::optional<std::string>& urlString) {}
};
