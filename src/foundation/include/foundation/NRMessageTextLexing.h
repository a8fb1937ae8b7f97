#pragma once
// The message-text lexing the record builder needs, as a service that the
// rich-text library registers once at start-up (registerRichTextServices).
// The records library cannot see the lexer or its element class; it reaches
// them only through this interface.
//
// With no service registered, no lexer delegate can be made and no text is
// split: the record builder then builds every record as usual but leaves its
// element list and source text absent (as for a missing lexer delegate).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DataModel.h"

class NRDataSimpleAccount;
class NRDataSmpAcc;
class NRDataWall;
class NRElement;
class NRLexedText;
class NRLexerProtocol;

// Dictionaries held by shared reference; a null pointer means absent. The
// rich-text library declares the same names for the same types.
using NRSimpleAccountDic = std::shared_ptr<std::map<std::string, std::shared_ptr<NRDataSimpleAccount>, std::less<>>>;
using NRSmpAccDic = std::shared_ptr<std::map<std::string, std::shared_ptr<NRDataSmpAcc>, std::less<>>>;
using NRWallDic = std::shared_ptr<std::map<std::string, std::shared_ptr<NRDataWall>, std::less<>>>;

// What the builder reads of one display element.
struct NRElementFields {
  std::int32_t type = 0;
  NROptString text;
  NROptString pelToId;
};

// How a record's lexed text becomes its element list.
struct NRLexedTextForm {
  // Elements put before the text's own (a quoted message's author line).
  std::vector<NRElementFields> lead;
  // An empty list (then the lead), not null, when the text cannot be split.
  bool listAlways = false;
  // The text lexed is kept with the runs: it is not the record's content.
  bool keepsText = false;
};

class NRMessageTextLexing {
 public:
  virtual ~NRMessageTextLexing();

  // A lexer delegate that resolves mentions through `accounts` (keyed by
  // lower-case account id) and topics through `walls` (keyed by topic text);
  // either may be absent.
  virtual std::shared_ptr<NRLexerProtocol> delegateWithSimpleAccountDic(NRSimpleAccountDic accounts,
                                                                        NRWallDic walls) const = 0;
  // A lexer delegate whose nickname lookups use short accounts.
  virtual std::shared_ptr<NRLexerProtocol> delegateWithSmpAccDic(NRSmpAccDic accounts) const = 0;

  // The display elements of `text` (UTF-8); null when the text cannot be
  // split (an empty text among others).
  virtual NRList<std::shared_ptr<NRElement>> parseMsgText(std::string_view text,
                                                          const std::shared_ptr<NRLexerProtocol>& delegate) const = 0;

  // The runs of `text` (UTF-8) as plain values, made into elements when the
  // record first asks (the same elements as parseMsgText gives, after the
  // form's lead); null where parseMsgText gives null and the form does not
  // ask for a list always. Unless the form keeps the text, the record's
  // content must be `text`.
  virtual std::shared_ptr<const NRLexedText> lexMsgText(std::string_view text,
                                                        const std::shared_ptr<NRLexerProtocol>& delegate,
                                                        NRLexedTextForm form) const = 0;

  // A new element of the given type, text and account id.
  virtual std::shared_ptr<NRElement> makeElement(std::int32_t type, NROptString text,
                                                 NROptString pelToId) const = 0;
  virtual NRElementFields elementFields(const NRElement& element) const = 0;

  // The process-wide service; null until one is registered. Registering
  // null removes it. Safe to call from any thread.
  static std::shared_ptr<const NRMessageTextLexing> shared();
  static void setShared(std::shared_ptr<const NRMessageTextLexing> service);
};

// The display name of the client through which a message was posted, by the
// client id as decimal text. The logic services install the lookup over
// their message-source table; until then every id reads as the localized
// text of "str_from_corvane_pelto" (the name of an unknown client).
class NRMessageOrigin {
 public:
  using Lookup = std::function<std::string(std::string_view clientId)>;

  static std::string nameForClientId(std::string_view clientId);
  // Null restores the default. Safe to call from any thread.
  static void setLookup(Lookup lookup);
};
