// Loading a shared library by name from the program folder and binding its functions by name.
#pragma once

#include <string>

namespace os {

// Owns one loaded library; unloads it when destroyed unless Release() handed the handle over.
class DynLib {
 public:
  DynLib() = default;
  ~DynLib() { Unload(); }
  DynLib(const DynLib&) = delete;
  DynLib& operator=(const DynLib&) = delete;
  DynLib(DynLib&& other) noexcept;
  DynLib& operator=(DynLib&& other) noexcept;

  // Loads `name` ("libLumora.so") from the program folder; a name with a '/' is taken as a path. False, with Error()
  // set, when it cannot be loaded. A library already held is unloaded first.
  bool Load(const std::string& name);
  bool Loaded() const { return handle_ != nullptr; }

  // The address of the exported symbol `name`, or nullptr with Error() set.
  void* Symbol(const std::string& name);
  // The exported function `name` as a pointer of type F, or nullptr.
  template <typename F>
  F Bind(const std::string& name) {
    return reinterpret_cast<F>(Symbol(name));
  }

  void Unload();
  // Gives up ownership: the library stays loaded until the process ends. Returns the raw handle.
  void* Release();

  // The last failure: what was loaded or looked up, and the loader's text.
  const std::string& Error() const { return error_; }
  const std::string& FileName() const { return fileName_; }

 private:
  void* handle_ = nullptr;
  std::string fileName_;
  std::string error_;
};

}  // namespace os
