#include "common/temporaries.h"

#include "common/file_names.h"
#include "common/file_seam.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {
constexpr char nameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The noted temporaries, kept where a signal handler can reach them without allocating. An
// empty name is a free slot; its first character is set last.
constexpr size_t slotCount = 4, slotSize = 4096;
char noted[slotCount][slotSize];

// Every signal whose default action ends the process, but the two that cannot be caught
// and SIGXFSZ, which is ignored.
constexpr int processEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
};

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : processEndingSignals) sigaddset(&set, signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    sigaddset(&set, signalNumber);
  return set;
}

extern "C" void RemoveNotedAndRaise(int signalNumber) {
  for (char* slot : noted)
    if (slot[0] != '\0') ::unlink(slot);  // async-signal-safe; no seam inside a handler
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);  // delivered once the handler returns: the default action
}

// Puts `action` in place of a signal's default action; one that is ignored or handled
// already gets its own back. One call for the usual case, a signal at its default; the
// caller holds the signals back meanwhile, so that an ignored one is never caught.
void TakeIfDefault(int signalNumber, const struct sigaction& action) {
  struct sigaction old {};
  if (::sigaction(signalNumber, &action, &old) != 0) return;
  if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
    ::sigaction(signalNumber, &old, nullptr);
}
}  // namespace

std::string TemporaryName(std::string_view kind) {
  static unsigned long long state = 0;
  if (state == 0) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    state = static_cast<unsigned long long>(now.tv_nsec) ^
            (static_cast<unsigned long long>(::getpid()) << 32) ^
            static_cast<unsigned long long>(now.tv_sec);
  }
  std::string name(kind);
  for (size_t i = 0; i < temporarySuffixLength; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    name.push_back(nameLetters[(state >> 33) % (sizeof nameLetters - 1)]);
  }
  return name;
}

bool IsTemporaryName(std::string_view name, std::string_view kind) {
  if (!name.starts_with(kind)) return false;
  name.remove_prefix(kind.size());
  if (name.ends_with('~')) name.remove_suffix(1);
  if (name.size() != temporarySuffixLength) return false;
  for (char c : name)
    if (std::strchr(nameLetters, c) == nullptr || c == '\0') return false;
  return true;
}

void NoteTemporary(const std::string& path) {
  if (path.empty() || path.size() >= slotSize) return;
  for (char* slot : noted)
    if (slot[0] == '\0') {
      std::memcpy(slot + 1, path.c_str() + 1, path.size());
      slot[0] = path[0];
      return;
    }
}

void ForgetTemporary(const std::string& path) {
  for (char* slot : noted)
    if (slot[0] != '\0' && path == slot) slot[0] = '\0';
}

HeldSignals::HeldSignals() {
  sigset_t set = EndingSignalSet();
  ::sigprocmask(SIG_BLOCK, &set, &old);
}

HeldSignals::~HeldSignals() { ::sigprocmask(SIG_SETMASK, &old, nullptr); }

void SetUpFileSignals() {
  HeldSignals held;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  TakeIfDefault(SIGXFSZ, ignore);
  struct sigaction remove {};
  remove.sa_handler = RemoveNotedAndRaise;
  sigemptyset(&remove.sa_mask);
  for (int signalNumber : processEndingSignals) TakeIfDefault(signalNumber, remove);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    TakeIfDefault(signalNumber, remove);
}

void RemoveStaleTemporaries(const std::string& folder, std::string_view kind) {
  BenignFileSteps benign;  // what cannot be removed now, the next run removes
  DIR* dir = SysOpendir(folder.c_str());
  if (!dir) return;
  while (struct dirent* entry = SysReaddir(dir)) {
    if (!IsTemporaryName(entry->d_name, kind)) continue;
    std::string path = InFolder(folder, entry->d_name);
    struct stat status {};
    if (SysLstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) SysUnlink(path.c_str());
  }
  SysClosedir(dir);
}
