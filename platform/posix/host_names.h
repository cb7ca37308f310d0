// Linux build, inside the platform layer: keeps the cache of folder listings
// that the case-insensitive path lookup uses up to date with what the
// platform itself creates.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace platform::posix {

// What the lookup of a path learned about its last component on the way.
enum class Found { kUnknown, kYes, kNo };

// HostPath, telling whether the result exists when the lookup found out
// anyway: kYes with `*st` filled (lstat) when the path as given exists, kNo
// when a component is missing; kUnknown otherwise (a name matched in
// another letter case). Saves the caller a second look at the same path.
std::string HostPathFound(std::string_view path, struct stat* st, Found* found);

// HostPath for a name about to be created exclusively (O_EXCL, mkdir), which
// fails on a name that exists exactly as given: where the parent's listing is
// kept, that listing alone answers, one look at the folder instead of a look
// at the path and one at the folder.
std::string HostPathForCreation(std::string_view path);

// `host_path` (a file or folder) was just created or renamed into place.
void NoteCreated(const std::string& host_path);
// `host_path` is a folder just made (empty): its listing is known without a
// read.
void NoteCreatedFolder(const std::string& host_path);

}  // namespace platform::posix
