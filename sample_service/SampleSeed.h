#pragma once
// The deterministic first filling of a sample store: a dozen accounts with
// Chinese nicknames, several hundred messages (mentions, topics, emoticons,
// links, pictures, positions, reposts and comments), private conversations,
// topics, channels, micro-groups and banners. The same build always writes
// the same data.

#include <cstdint>
#include <string>

namespace sample {

class SampleStore;

// The account the README and the tests log in with, and every seeded
// account's password.
inline constexpr const char* kSampleAccount = "xiaoyu";
inline constexpr const char* kSamplePassword = "sample123";
// The service's official account (the client's help page shows it).
inline constexpr const char* kOfficialAccount = "pelto_ipad";
// The time of the newest seeded message (seconds since 1970).
inline constexpr std::int32_t kSeedNewestTime = 1765500000;

// Seeds an empty store with `messageCount` messages (originals, reposts and
// comments together) and the accounts' relations (each follows the next
// five; and the sample account follows each other with chenmo, linxi and
// haifeng), and marks it seeded; a seeded store is left alone, but for what
// the seed gained since it was seeded, which it gets once: the relations,
// then the sample account's mutual follows.
void seedStore(SampleStore& store, int messageCount = 400);

// Upper-case hex MD5 of a text.
std::string md5Hex(const std::string& text);
// Upper-case hex SHA-256 of a text.
std::string sha256Hex(const std::string& text);
// What the store keeps of a password: the client sends the MD5 digest of the
// password, and the store keeps a salted SHA-256 of that digest, never the
// digest itself.
std::string storedPassword(const std::string& accountId, const std::string& clientDigest);
// What the store keeps of a session ticket.
std::string storedSession(const std::string& sid);

}  // namespace sample
