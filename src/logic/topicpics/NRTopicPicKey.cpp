/*
 * Holds only the key's destructor, defined out of line.
 */
#include "logic/NRTopicPicKey.h"

NRTopicPicKey::~NRTopicPicKey() = default;
