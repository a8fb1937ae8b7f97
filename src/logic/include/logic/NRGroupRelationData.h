#pragma once
// NRGroupRelationData: the relation record of one micro-group's member list;
// the same fields and operations as NRPersonalRelationData.

#include "logic/NRPersonalRelationData.h"

class NRGroupRelationData : public NRPersonalRelationData {
 public:
  ~NRGroupRelationData() override;
};
