#pragma once
// The element list of a display record's text. A record's text is lexed when
// the record is built but kept as plain runs; the element objects are made
// from them when the list is first asked for, and that same list is handed
// out afterwards. Records that are copies of one another share one lexed
// text, and so one list.

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/DataModel.h"

class NRElement;

class NRLexedText {
 public:
  // Holds a list made already (null is a valid list: no elements).
  static std::shared_ptr<const NRLexedText> holding(NRList<std::shared_ptr<NRElement>> elements);

  NRLexedText(const NRLexedText&) = delete;
  NRLexedText& operator=(const NRLexedText&) = delete;
  virtual ~NRLexedText();

  // The element list; `content` is the text of the record asking, which is
  // the text the runs were lexed from unless the lexed text keeps its own.
  // Made once, by the first caller, from any thread (a second caller waits
  // for it).
  const NRList<std::shared_ptr<NRElement>>& elements(const NROptString& content) const {
    if (state_.load(std::memory_order_acquire) != kReady) make(content);
    return elements_;
  }
  // Whether the element list has been made.
  bool ready() const { return state_.load(std::memory_order_acquire) == kReady; }

 protected:
  NRLexedText() = default;
  explicit NRLexedText(NRList<std::shared_ptr<NRElement>> elements)
      : elements_(std::move(elements)), state_(kReady) {}

  virtual NRList<std::shared_ptr<NRElement>> makeElements(const NROptString& content) const = 0;

 private:
  static constexpr std::uint8_t kPending = 0;
  static constexpr std::uint8_t kMaking = 1;
  static constexpr std::uint8_t kReady = 2;

  void make(const NROptString& content) const;

  mutable NRList<std::shared_ptr<NRElement>> elements_;
  mutable std::atomic<std::uint8_t> state_{kPending};
};
