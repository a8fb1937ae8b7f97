#pragma once
// A failure report for operations that hand back an error object: the
// domain names the reporting class, the code is its number within the
// domain, the description says what went wrong in words.

#include <string>

struct NRError {
  std::string domain;
  int code = 0;
  std::string description;
};
