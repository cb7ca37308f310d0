// Linux build: the program's custom resources, compiled in.
#include "platform/resources.h"

namespace platform {
namespace {

// Serves two compiled-in byte arrays as resources looked up by type and name. Callers go Find,
// Load, Lock, then Free: Load copies the found pointer into loaded, Lock returns it, Unlock does
// nothing and Free clears it.
const unsigned char kSStream[] = {
#include "s_stream_data.inc"
};

const unsigned char kLayouts[] = {
#include "layouts_data.inc"
};

}  // namespace

bool FindCustomResource(std::string_view type, std::string_view name, ResourceRef* out) {
  if (type == "S_StringTable" && name == "S_Stream") {
    out->found = kSStream;
    // Stays null until LoadCustomResource runs, so a Lock before Load returns null.
    out->loaded = nullptr;
    out->size = sizeof kSStream;
    return true;
  }
  if (type == "KV_LAYOUT" && name == "LAYOUTS") {
    out->found = kLayouts;
    out->loaded = nullptr;
    out->size = sizeof kLayouts;
    return true;
  }
  // Any other pair leaves *out untouched.
  return false;
}

bool LoadCustomResource(ResourceRef* ref) {
  ref->loaded = ref->found;
  return ref->loaded != nullptr;
}

const unsigned char* LockCustomResource(const ResourceRef& ref) {
  return static_cast<const unsigned char*>(ref.loaded);
}

void UnlockCustomResource(const ResourceRef&) {}

void FreeCustomResource(ResourceRef* ref) { ref->loaded = nullptr; }

}  // namespace platform
