/*
 * Connects the message-text lexing interface to this module's concrete lexers and element type. A
 * stateless adapter forwards its calls, and registration installs one instance of it as the shared
 * service, together with the content layout factory for private messages. Session layouts copy
 * that factory when they are built, so registration has to come before them.
 */
#include "richtext/RichTextServices.h"

#include <utility>

#include "LexedMessageText.h"
#include "foundation/NRMessageTextLexing.h"
#include "richtext/MessageRecordLexerDelegate.h"
#include "richtext/NRElement.h"
#include "richtext/NRLexer.h"
#include "richtext/YLPrivateMessageRecordContentData.h"

namespace {

class RichTextLexing final : public NRMessageTextLexing {
 public:
  std::shared_ptr<NRLexerProtocol> delegateWithSimpleAccountDic(NRSimpleAccountDic accounts,
                                                                NRWallDic walls) const override {
    return MessageRecordLexerDelegate::initWithSimpleAccountDic(std::move(accounts), std::move(walls));
  }

  std::shared_ptr<NRLexerProtocol> delegateWithSmpAccDic(NRSmpAccDic accounts) const override {
    return MessageRecordLexerDelegate::initWithSmpAccDic(std::move(accounts));
  }

  NRList<std::shared_ptr<NRElement>> parseMsgText(std::string_view text,
                                                  const std::shared_ptr<NRLexerProtocol>& delegate) const override {
    return NRLexer::DoParseMsgText(text, delegate);
  }

  std::shared_ptr<const NRLexedText> lexMsgText(std::string_view text, const std::shared_ptr<NRLexerProtocol>& delegate,
                                                NRLexedTextForm form) const override {
    // Passes a borrowed pointer: the caller's shared_ptr keeps the delegate alive for the length
    // of the call.
    return LexedMessageText::lex(text, delegate.get(), std::move(form));
  }

  std::shared_ptr<NRElement> makeElement(std::int32_t type, NROptString text, NROptString pelToId) const override {
    auto element = std::make_shared<NRElement>();
    element->setType(type);
    element->setText(std::move(text));
    element->setPelToId(std::move(pelToId));
    return element;
  }

  NRElementFields elementFields(const NRElement& element) const override {
    return NRElementFields{element.type(), element.text(), element.pelToId()};
  }
};

}  // namespace

std::shared_ptr<const NRMessageTextLexing> makeRichTextLexingService() {
  return std::make_shared<const RichTextLexing>();
}

void registerRichTextServices() {
  // Built once, on the first call, and kept until the process ends; later calls install the same
  // object again.
  static const auto service = makeRichTextLexingService();
  NRMessageTextLexing::setShared(service);
  YLPrivateMessageRecordContentData::registerContentDataFactory();
}
