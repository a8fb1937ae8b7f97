#pragma once
// The face download of a row that shows one account (the account cells of
// the follow lists and of the account management screen). A row is reused for
// other accounts, and one download serves every row that asked for the same
// address while carrying only the first asker's context, so an answer is
// taken when it was asked for the account shown now or brings that account's
// own face address; an answer for the account a reused row showed before
// matches neither.

#include <memory>
#include <optional>
#include <string>

namespace pf::core {
struct Notification;
class Object;
}  // namespace pf::core
namespace pf::gfx {
class Image;
}

namespace nrprofile {

// The context a row's face request carries: the id of the account it shows.
std::shared_ptr<pf::core::Object> accountRowFaceContext(const std::string& accountId);

// The picture of a face answer meant for the account a row shows now (a GIF
// face as its first frame), or null.
std::shared_ptr<pf::gfx::Image> accountRowFace(const pf::core::Notification& answer, const std::string& shownId,
                                               const std::optional<std::string>& shownFaceUrl);

}  // namespace nrprofile
