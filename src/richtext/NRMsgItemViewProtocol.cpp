/*
 * Gives the class's destructor its single definition, outside the header.
 */
#include "richtext/NRMsgItemViewProtocol.h"

NRMsgItemViewProtocol::~NRMsgItemViewProtocol() = default;
