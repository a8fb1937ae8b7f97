#include "location_sdk/ZLBSSettings.h"

namespace {

// Built-in account of the client at the location service, and the endpoint.
constexpr const char* kDefaultUsrName = "nrpadlbs1";
constexpr const char* kDefaultPassword = "Lbs#2012a";
constexpr const char* kDefaultServerURL = "http://127.0.0.1:18090/drunbin";

}  // namespace

ZLBSSettings ZLBSSettings::defaults() { return {kDefaultUsrName, kDefaultPassword, kDefaultServerURL}; }
