#include "common/files.h"

#include <atomic>
#include <cstring>
#include <unistd.h>

namespace {
// Four names: the most a run has at once is two temporaries. An empty name is a free slot;
// its first character is set last, so that a handler never reads half a name.
constexpr size_t slotCount = 4, slotSize = 4096;
char noted[slotCount][slotSize];
}  // namespace

void NoteTemporary(const std::string& path) {
  if (path.empty() || path.size() >= slotSize) return;
  for (char* slot : noted)
    if (slot[0] == '\0') {
      std::memcpy(slot + 1, path.c_str() + 1, path.size());  // the rest and its end
      std::atomic_signal_fence(std::memory_order_seq_cst);
      slot[0] = path[0];
      return;
    }
}

void ForgetTemporary(const std::string& path) {
  for (char* slot : noted)
    if (slot[0] != '\0' && path == slot) slot[0] = '\0';
}

void RemoveNotedTemporaries() {
  for (char* slot : noted)
    if (slot[0] != '\0') ::unlink(slot);
}
