#pragma once
// Where the location service finds its server and which account it uses.
// The application may replace any field before handing the settings to the
// service; the built-in values are the ones the client ships with. None of
// these is ever logged.

#include <string>

struct ZLBSSettings {
  // The built-in values.
  static ZLBSSettings defaults();

  std::string usrName;
  std::string password;
  // The full URL requests are posted to (an http URL whose path is "/drunbin").
  std::string serverURL;
};
