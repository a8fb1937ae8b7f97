/*
 * Defines the defaulted destructors of NRClickItem and NRImageObject out of line.
 */
#include "richtext/NRClickItem.h"

NRClickItem::~NRClickItem() = default;
NRImageObject::~NRImageObject() = default;
