/*
 * Records each change of an install run as an Entry, in order, and undoes or drops those changes
 * through the Env, so the same code runs against the machine or a test wrapper. SetAside renames a
 * file to a fresh kept name, and PutBack reverses just that one entry. RollBack walks the entries
 * newest first through Undo, while Commit acts only on the kept copies. Both end with entries_
 * empty, and every undo step goes through Twice for one retry.
 */
#include "engine/journal.h"

#include <functional>
#include <utility>

namespace engine {
namespace {

// An undo step that fails is tried once more.
bool Twice(const std::function<bool()>& step) { return step() || step(); }

// The text before the last backslash or slash: C:\app\kv.exe gives C:\app, and a bare name gives
// an empty folder.
std::string FolderOf(std::string_view path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

}  // namespace

void Journal::CreatedDirectory(std::string_view path) { entries_.push_back({Kind::kDirectory, std::string(path), {}}); }

void Journal::CreatedFile(std::string_view path) { entries_.push_back({Kind::kFile, std::string(path), {}}); }

void Journal::AttributesChanged(std::string_view path, uint32_t old_attributes) {
  entries_.push_back({Kind::kAttributes, std::string(path), {}, old_attributes});
}

void Journal::RegistryKeyCreated(platform::RegistryRoot root, std::string_view key) {
  entries_.push_back({Kind::kRegistryKey, std::string(key), {}, 0, root});
}

void Journal::RegistryDefaultReplaced(platform::RegistryRoot root, std::string_view key,
                                      std::optional<std::string> old_value) {
  const bool had_value = old_value.has_value();
  entries_.push_back(
      {Kind::kRegistryDefault, std::string(key), std::move(old_value).value_or(std::string()), 0, root, had_value});
}

// Counts upward from next_kept_ until a name is free. With ~kvold1.tmp already present, the first
// call returns ~kvold2.tmp and leaves next_kept_ at 3, so a journal never offers the same name
// twice.
std::string Journal::KeptNameFor(std::string_view path) {
  const std::string folder = FolderOf(path);
  for (;;) {
    std::string name = "~kvold" + std::to_string(next_kept_++) + ".tmp";
    std::string kept = folder.empty() ? name : folder + "\\" + name;
    if (env_.PathKindOf(kept) == platform::PathKind::kNone) return kept;
  }
}

// The entry is recorded only after the rename succeeded, so a failed SetAside leaves nothing for
// RollBack or Commit to touch.
bool Journal::SetAside(std::string_view path) {
  std::string kept = KeptNameFor(path);
  if (!env_.RenameFile(path, kept, false)) return false;
  entries_.push_back({Kind::kSetAside, std::string(path), std::move(kept)});
  return true;
}

// A missing file counts as removed, which lets PutBack and the set-aside undo proceed when nothing
// was written at the path yet.
bool Journal::RemoveCreatedFile(const std::string& path) {
  if (!env_.FileExists(path)) return true;
  // A file this run made read-only (an archive attribute) is unlocked first.
  const int64_t attributes = env_.ReadFileAttributes(path);
  if (attributes >= 0 && (attributes & platform::kAttrReadOnly))
    env_.WriteFileAttributes(path, static_cast<uint32_t>(attributes) & ~platform::kAttrReadOnly);
  return env_.RemoveFile(path);
}

// Searches newest first so the latest SetAside of this path is the one undone. If a step fails,
// the entry stays and a later RollBack tries it again; the result is false also when no set-aside
// of the path is recorded.
bool Journal::PutBack(std::string_view path) {
  for (size_t i = entries_.size(); i-- > 0;) {
    Entry& e = entries_[i];
    if (e.kind != Kind::kSetAside || e.path != path) continue;
    if (!Twice([&] { return RemoveCreatedFile(e.path); })) return false;
    if (!Twice([&] { return env_.RenameFile(e.kept, e.path, false); })) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

void Journal::Undo(const Entry& e) {
  switch (e.kind) {
    case Kind::kDirectory:
      // Only an empty folder can go, and a link in its place is left alone, so a folder still
      // holding files the journal did not create stays.
      if (env_.DirectoryExists(e.path) && !env_.IsLink(e.path)) Twice([&] { return env_.RemoveEmptyDirectory(e.path); });
      break;
    case Kind::kFile:
      Twice([&] { return RemoveCreatedFile(e.path); });
      break;
    case Kind::kAttributes:
      // Skipped when the attributes cannot be read, that is, when nothing is at the path any more.
      if (env_.ReadFileAttributes(e.path) >= 0) Twice([&] { return env_.WriteFileAttributes(e.path, e.attributes); });
      break;
    case Kind::kSetAside:
      // The kept copy is renamed back only after the path is free; when the new file cannot be
      // deleted, the rename is skipped and the kept copy stays where it is.
      if (Twice([&] { return RemoveCreatedFile(e.path); })) Twice([&] { return env_.RenameFile(e.kept, e.path, false); });
      break;
    case Kind::kRegistryKey:
      Twice([&] { return env_.RegistryDeleteKey(e.root, e.path); });
      break;
    case Kind::kRegistryDefault:
      // A key that had no default value gets none again (not an empty one).
      if (e.had_value) Twice([&] { return env_.RegistryWriteDefault(e.root, e.path, e.kept); });
      else Twice([&] { return env_.RegistryDeleteDefault(e.root, e.path); });
      break;
  }
}

// Newest first matters. In the test, attributes noted before SetAside are restored after the kept
// copy is renamed back, and files are removed before their folder.
void Journal::RollBack() {
  for (size_t i = entries_.size(); i-- > 0;) Undo(entries_[i]);
  entries_.clear();
}

// Only kept copies need work; created files, folders, attributes and registry entries stay as they
// are and are merely forgotten.
void Journal::Commit() {
  for (const Entry& e : entries_) {
    if (e.kind != Kind::kSetAside) continue;
    // The kept copy was unlocked before it was set aside: one call is the rule.
    if (env_.RemoveFile(e.kept) || Twice([&] { return RemoveCreatedFile(e.kept); })) continue;
    // Windows lets a running program's file be renamed but not deleted.
    env_.RemoveFileAtRestart(e.kept);
  }
  entries_.clear();
}

std::vector<std::string> Journal::KeptCopies() const {
  std::vector<std::string> kept;
  for (const Entry& e : entries_)
    if (e.kind == Kind::kSetAside) kept.push_back(e.kept);
  return kept;
}

}  // namespace engine
