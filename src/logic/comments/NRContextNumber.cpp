/*
 * Defines the defaulted destructor of NRContextNumber outside its class.
 */
#include "logic/NRContextNumber.h"

NRContextNumber::~NRContextNumber() = default;
