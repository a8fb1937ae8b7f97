#pragma once
// Face pictures of the account rows (private to the library): size 50, image
// type 0; one pending request per row, cancelled before the next and when
// the row goes; an answer is shown only while the row still shows the
// account it was asked for.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pf::gfx {
class Image;
}

namespace compose {

class FaceLoader {
 public:
  using Show = std::function<void(const std::shared_ptr<const pf::gfx::Image>&)>;
  explicit FaceLoader(const void* owner) : owner_(owner) {}
  ~FaceLoader() { cancel(); }

  // Cancels a pending request, then asks for the URL's face; `context` is
  // what the row shows now, `current` reads what it shows when the answer comes.
  void load(const std::optional<std::string>& url, const std::string& context,
            std::function<std::string()> current, Show show);
  // Only the cache; never downloads.
  static std::shared_ptr<pf::gfx::Image> cached(const std::optional<std::string>& url);
  void cancel();
  const std::optional<std::string>& pending() const { return pending_; }

 private:
  const void* owner_;
  std::optional<std::string> pending_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace compose
