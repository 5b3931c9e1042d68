// The one path by which a run replaces its files together, for both programs: the lock of
// the folders the files live in (saying so and waiting when another run holds it), the
// clean-up of what a killed run left there, a temporary for each file, the program's
// writing, the files checked again as at the start, the renames, the folders' sync. Nothing
// goes to the screen while the lock is held: the program shows its words before the lock is
// taken or after the write phase ends.
#pragma once

#include "common/console.h"
#include "common/folder_lock.h"
#include "common/replace.h"
#include "common/run_files.h"
#include "common/signals.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

struct RunWrite {
  // The ending signals, from the first temporary to the end of the commit, and until the
  // temporaries are gone when the write phase stops early; first, so that it goes last.
  std::optional<HeldSignals> held;
  FolderLocks locks;
  std::deque<Replacement> files;  // one for each file of the model, begun for those replaced
};

// Where a write phase stopped, if it did.
enum class WriteStep { none, screen, lock, begin, refused, commit };
struct WriteStop {
  WriteStep step = WriteStep::none;
  int error = 0;        // an errno value
  size_t file = 0;      // the file of the model it stopped at
  Refusal refusal;      // for refused
  CommitResult commit;  // for commit
};

// Takes the lock, first without waiting: when another run holds it, `waitLine` is shown
// (ShowNow; a screen that fails stops here) before the wait. Then removes the stale
// temporaries of `kind` and begins a temporary for every file the model replaces, where it
// lives now (its look renewed); what became a folder or a pipe meanwhile is refused.
WriteStop BeginRunWrite(RunWrite& write, RunFiles& files, std::string_view kind, Console& console,
                        std::string_view waitLine);

// Checks the model again under the lock (CheckRunFiles), then commits the files given, in
// that order; the other temporaries are dropped. The folders are synced when durable.
WriteStop CommitRunWrite(RunWrite& write, RunFiles& files, const std::vector<size_t>& order,
                         Durability durability);
