// What one install run changed on the machine, so that an aborted run can put
// everything back and a finished one can drop what it kept.
//
// Before an existing file is replaced or removed it is set aside: renamed to a
// kept copy beside it (same folder, so the same volume). Created files and
// folders, changed attributes and registry keys are noted in order. RollBack
// undoes all of it, the latest first; Commit deletes the kept copies. Either
// leaves the journal empty. Nothing of the journal is written to disk.
//
// A kept copy that cannot be deleted when the run is finished (the old image
// of a program that is running, on Windows) is left to the system to delete
// at the next start; it is no failure of the installation, and neither the
// report nor the uninstall data mention it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/env.h"

namespace engine {

class Journal {
 public:
  explicit Journal(Env& env) : env_(env) {}
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  void CreatedDirectory(std::string_view path);
  void CreatedFile(std::string_view path);
  void AttributesChanged(std::string_view path, uint32_t old_attributes);
  void RegistryKeyCreated(platform::RegistryRoot root, std::string_view key);
  // The default value of an existing key was written; `old_value` is the one
  // it had (nullopt: it had none, and a roll-back deletes the value again).
  void RegistryDefaultReplaced(platform::RegistryRoot root, std::string_view key,
                               std::optional<std::string> old_value);

  // Renames the existing file `path` to a kept copy beside it. True when the
  // file moved (`path` is then free); false leaves everything as it was.
  bool SetAside(std::string_view path);
  // Undoes the latest SetAside of `path` at once: whatever is at `path` now
  // is removed and the kept copy renamed back. True when the old file is back.
  bool PutBack(std::string_view path);

  // Undoes every change, the latest first. A step that fails is tried once
  // more before it is given up (a scanner may hold a new file for a moment).
  void RollBack();
  // Deletes the kept copies (those that cannot go now go at the system's
  // next start); the changes stand.
  void Commit();

  bool empty() const { return entries_.empty(); }
  // The kept copies not yet dropped or put back.
  std::vector<std::string> KeptCopies() const;

 private:
  enum class Kind { kDirectory, kFile, kAttributes, kSetAside, kRegistryKey, kRegistryDefault };
  struct Entry {
    Kind kind;
    std::string path;  // file, folder or registry key
    std::string kept;  // kSetAside: the kept copy; kRegistryDefault: the old value
    uint32_t attributes = 0;
    platform::RegistryRoot root = platform::RegistryRoot::kClassesRoot;
    bool had_value = true;  // kRegistryDefault: the key had a default value
  };

  std::string KeptNameFor(std::string_view path);
  void Undo(const Entry& entry);
  bool RemoveCreatedFile(const std::string& path);

  Env& env_;
  std::vector<Entry> entries_;
  int next_kept_ = 1;
};

}  // namespace engine
