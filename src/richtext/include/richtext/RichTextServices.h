#pragma once
// Installs what the rich-text library offers to the libraries below it: the
// message-text lexing that the record builder uses (NRMessageTextLexing) and
// the content layout of private-message rows.
// Called once at start-up, before the first answer is turned into records;
// calling it again changes nothing.

#include <memory>

class NRMessageTextLexing;

void registerRichTextServices();

// The lexing service over NRLexer and MessageRecordLexerDelegate, for callers
// that install services themselves.
std::shared_ptr<const NRMessageTextLexing> makeRichTextLexingService();
