#pragma once
// The loopback music servers live with the sample service
// (sample_service/loopback); the tests reach them under their own namespace.

#include "http_server.h"
#include "loopback/music_server.h"
