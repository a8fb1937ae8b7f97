/*
 * Opens a shared library on first use and looks up symbols in it; the attempt is made once, so a
 * failed load is remembered with its message and not repeated.
 */
#include "pf/core/SharedLibrary.h"

#include <dlfcn.h>

namespace pf::core {

SharedLibrary::SharedLibrary(std::string fileName) : fileName_(std::move(fileName)) {}

bool SharedLibrary::load() {
  std::call_once(once_, [this] {
    handle_ = ::dlopen(fileName_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = ::dlerror();
      error_ = why ? why : "cannot load " + fileName_;
    }
  });
  return handle_ != nullptr;
}

void* SharedLibrary::symbol(const char* name) {
  if (!load()) return nullptr;
  return ::dlsym(handle_, name);
}

std::string SharedLibrary::error() const { return error_; }

}  // namespace pf::core
