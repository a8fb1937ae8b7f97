#include "richtext/NRClickItem.h"

NRClickItem::~NRClickItem() = default;
