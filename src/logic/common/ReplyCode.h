#pragma once
// How the logic managers judge a command reply and name its failure.

#include <cstdint>

class NRBaseResponse;

namespace nr_logic {

// The code of a failed reply: the classified error when there is one, else
// the envelope's "iRet", else the command's "ret"; -10005 (server error) when
// there is no reply or nothing in it says what failed. Never 0.
std::int32_t failureCode(const NRBaseResponse* response);

}  // namespace nr_logic
