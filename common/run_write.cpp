#include "common/files.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {
// A file of the model refused: the write phase stops at it.
WriteStop RefusedAt(const Refusal& refusal) {
  return {
      .step = WriteStep::refused, .error = refusal.error, .file = refusal.file, .refusal = refusal};
}

// The temporaries gone, the signals held meanwhile are let through.
WriteStop AbortedAt(RunWrite& write, WriteStop stop) {
  for (Replacement& r : write.files) AbortReplace(r);
  write.held.reset();
  return stop;
}
}  // namespace

WriteStop BeginRunWrite(RunWrite& write, RunFiles& files, std::string_view kind, Console& console,
                        std::string_view waitLine) {
  write.locks = std::move(files.folders);  // opened when the files were checked
  // What the screen holds is sent before the lock is tried: nothing is written under it.
  if (int shown = ShowNow(console)) return {.step = WriteStep::screen, .error = shown};
  int error = LockFolders(write.locks, false);
  if (error == EWOULDBLOCK) {
    // No lock is held while the line is shown: a screen that waits never holds up a run.
    if (int shown = ShowNow(console, waitLine)) return {.step = WriteStep::screen, .error = shown};
    error = LockFolders(write.locks, true);
  }
  if (error) return {.step = WriteStep::lock, .error = error};
  for (const RunFolder& f : write.locks.folders) RemoveStaleTemporaries(f.fd, f.path, kind);
  // A signal that comes from here on waits until the files are whole, or the temporaries
  // gone: one mask for the whole phase, however long the lists it streams.
  write.held.emplace();
  // The files checked again as at the start, under the lock, so that nothing can change
  // them before the renames but what ignores the lock; a file whose folder is no longer the
  // one opened for the lock when the files were checked is refused as moved.
  Refusal refusal = CheckRunFiles(files, &write.locks);
  if (refusal.cause != FileRefusal::none) return AbortedAt(write, RefusedAt(refusal));
  // Each temporary where its file lives now, given the file's mode and owner as that look
  // found them.
  write.files.resize(files.files.size());
  for (size_t i = 0; i < files.files.size(); ++i)
    if (files.files[i].replaced)
      if (int begun = BeginReplace(write.files[i], files.files[i].look, kind))
        return AbortedAt(write, {.step = WriteStep::begin, .error = begun, .file = i});
  return {};
}

WriteStop CommitRunWrite(RunWrite& write, const std::vector<size_t>& order, Durability durability) {
  WriteStop stop;
  std::vector<Replacement*> committed;
  for (size_t i : order) committed.push_back(&write.files[i]);
  for (size_t i = 0; i < write.files.size(); ++i)
    if (std::find(order.begin(), order.end(), i) == order.end()) AbortReplace(write.files[i]);
  stop.commit = CommitReplace(committed, durability, write.locks);
  if (stop.commit.error) {
    stop.step = WriteStep::commit;
    stop.error = stop.commit.error;
    stop.file = order[stop.commit.failed];
  }
  write.held.reset();
  return stop;
}
