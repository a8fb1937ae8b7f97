#pragma once
// A shared library opened when it is first needed (dlopen) instead of when
// the program starts: a library that only some runs use (the desktop window,
// the sound output) and everything it depends on stay out of every other
// run's start. The library stays loaded for the rest of the process once
// opened: code of it may still run on threads it started.

#include <mutex>
#include <string>

namespace pf::core {

class SharedLibrary {
 public:
  // The library by its file name (its soname, found the way the dynamic
  // loader finds libraries).
  explicit SharedLibrary(std::string fileName);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens the library on the first call, from any thread; false when it
  // cannot be loaded (error() says why). Later calls give the same answer.
  bool load();
  // The address of a symbol of the loaded library, or nullptr (not loaded,
  // or no such symbol).
  void* symbol(const char* name);
  // Sets `function` to the symbol's address; false when it is missing.
  template <class F>
  bool resolve(F*& function, const char* name) {
    function = reinterpret_cast<F*>(symbol(name));
    return function != nullptr;
  }
  // Why the load failed (empty when it did not), once load() has answered.
  std::string error() const;
  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
  std::once_flag once_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace pf::core
