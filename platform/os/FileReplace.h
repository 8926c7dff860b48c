// Replacing a file so that a stop at any moment (a flat battery, a crash) leaves either its last copy or the whole
// new one, never an empty or cut file: written beside it, flushed to the disk, renamed over it, and the folder
// flushed so that the new name survives too. Every file that must outlive a crash is written through here.
#pragma once

#include <string>
#include <string_view>

namespace os {

// The steps of a replace, in the order they run.
enum class EReplaceStep {
  None,         // no step failed
  Create,       // creating the new copy beside the file
  Write,        // writing its bytes
  Flush,        // flushing it to the disk (and closing it)
  Rename,       // putting it in the file's place
  FlushFolder,  // flushing the folder, so that the new name is on the disk
};

struct TReplaceResult {
  EReplaceStep failed = EReplaceStep::None;
  int error = 0;  // the system's error number of the failed step
  explicit operator bool() const { return failed == EReplaceStep::None; }
  // "" on success, else what failed, with what, and what was kept, for a log: "Cannot flush /x/y.new: No space left
  // on device; /x/y is kept as it was".
  std::string Text(const std::string& path) const;
};

// The step's name as a log shows it ("create", "write", "flush", "rename", "flush the folder of").
const char* ReplaceStepName(EReplaceStep step);

// Replaces the file at `path` with `bytes` (`mode` for a new file). When a step before the rename fails, the copy
// beside is removed and the file stays as it was; when flushing the folder fails, the new copy is in place already.
TReplaceResult ReplaceFile(const std::string& path, std::string_view bytes, unsigned mode = 0644);

// Flushes the folder that holds `path`, so that a rename or removal in it survives a stop. False when it cannot.
bool FlushFolderOf(const std::string& path);

// For tests: the next replace in this process of a file whose path ends with `fileName` (any file when empty)
// fails at `step` (with EIO), as a full or failing disk would make it. EReplaceStep::None takes it back.
void FailNextReplaceAt(EReplaceStep step, std::string fileName = {});

}  // namespace os
