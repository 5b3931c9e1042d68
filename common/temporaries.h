// The temporaries of replacements in hand: their names, made so that a clean-up can tell
// them from every other file, the registry a signal handler removes them from, and the
// clean-up of those a killed run left behind.
#pragma once

#include <csignal>
#include <string>
#include <string_view>

// The kinds of temporary: ".velta-" or ".nodefit-", then six letters or digits; a second
// name kept for an old file during a commit adds "~".
inline constexpr std::string_view veltaTemporaries = ".velta-";
inline constexpr std::string_view nodefitTemporaries = ".nodefit-";
inline constexpr size_t temporarySuffixLength = 6;

// A fresh name of the kind, different for every call of this process and unlikely to meet
// another process's.
std::string TemporaryName(std::string_view kind);
// True for exactly the names TemporaryName makes of that kind, with or without the "~".
bool IsTemporaryName(std::string_view name, std::string_view kind);

// A signal that arrives while a temporary is noted removes it before the process ends.
void NoteTemporary(const std::string& path);
void ForgetTemporary(const std::string& path);

// Makes every signal that ends a process by default remove the noted temporaries before
// the process ends the way the signal does. A signal that is ignored, or handled already,
// is left as it is. A file-size limit is no ending here: SIGXFSZ at its default is ignored,
// so that a write past the limit fails with EFBIG and is reported like any other.
void SetUpFileSignals();

// Removes the regular files of the folder whose names are temporaries of that kind: what a
// killed run left. Only while holding the folder's lock, so that no live one is touched.
// A folder that cannot be listed is passed over; the next run tries again.
void RemoveStaleTemporaries(const std::string& folder, std::string_view kind);

// Holds the ending signals back while it lives (a temporary being made and noted, the
// renames of a commit), then gives the caller's own mask back exactly.
struct HeldSignals {
  sigset_t old;
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};
