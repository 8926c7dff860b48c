// Shared libraries loaded from the program folder and bound by name (dlopen, wrapped once).
#include "platform/os/DynLib.h"

#include <dlfcn.h>

#include <utility>

#include "platform/os/Paths.h"

namespace os {

DynLib::DynLib(DynLib&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      fileName_(std::move(other.fileName_)),
      error_(std::move(other.error_)) {}

DynLib& DynLib::operator=(DynLib&& other) noexcept {
  if (this != &other) {
    Unload();
    handle_ = std::exchange(other.handle_, nullptr);
    fileName_ = std::move(other.fileName_);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool DynLib::Load(const std::string& name) {
  Unload();
  // Only the program folder is searched: a library of that name elsewhere on the system is never picked up.
  fileName_ = name.find('/') != std::string::npos ? name : ProgramDir() + name;
  dlerror();
  handle_ = dlopen(fileName_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = "Cannot load " + fileName_ + ": " + (why ? why : "unknown error");
    return false;
  }
  error_.clear();
  return true;
}

void* DynLib::Symbol(const std::string& name) {
  if (!handle_) {
    error_ = "No library loaded to look up " + name;
    return nullptr;
  }
  dlerror();
  void* address = dlsym(handle_, name.c_str());
  if (!address) {
    const char* why = dlerror();
    error_ = "No function " + name + " in " + fileName_ + (why ? std::string(": ") + why : std::string());
  }
  return address;
}

void DynLib::Unload() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

void* DynLib::Release() { return std::exchange(handle_, nullptr); }

}  // namespace os
