/*
 * Holds the protocol's destructor, defaulted out of line in this one source file.
 */
#include "timeline_ui/MsgBodyViewProtocol.h"

MsgBodyViewProtocol::~MsgBodyViewProtocol() = default;
