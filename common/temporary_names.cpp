#include "common/files.h"

#include <charconv>
#include <ctime>
#include <unistd.h>

namespace {
constexpr std::string_view nameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t longestProcessId = 10;  // pid_t's greatest value has ten digits
// What a temporary's name adds to the kind and the target's name: the tag, the longest
// process id, "-", the letters and the second name's "~".
constexpr size_t addedLength =
    temporaryTag.size() + longestProcessId + 1 + temporarySuffixLength + 1;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The target's name as far as it fits beside the kind and what is added, cut before a
// character rather than inside one.
std::string_view FittedTarget(std::string_view kind, std::string_view target) {
  size_t room =
      longestFileName > kind.size() + addedLength ? longestFileName - kind.size() - addedLength : 0;
  if (target.size() <= room) return target;
  while (room > 0 && IsContinuationByte(target[room])) --room;
  return target.substr(0, room);
}
}  // namespace

std::string SecondNameOf(std::string_view temporary) { return std::string(temporary) + "~"; }

std::string TemporaryName(std::string_view kind, std::string_view target) {
  static unsigned long long state = 0;
  static const pid_t maker = ::getpid();  // asked once: neither program forks
  if (state == 0) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    state = static_cast<unsigned long long>(now.tv_nsec) ^
            (static_cast<unsigned long long>(maker) << 32) ^
            static_cast<unsigned long long>(now.tv_sec);
  }
  std::string name(kind);
  name += FittedTarget(kind, target);
  name += temporaryTag;
  name += std::to_string(maker);
  name.push_back('-');
  for (size_t i = 0; i < temporarySuffixLength; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    name.push_back(nameLetters[(state >> 33) % nameLetters.size()]);
  }
  return name;
}

// Read from the end, as the target's name before the tag may hold anything.
pid_t TemporaryMaker(std::string_view name, std::string_view kind) {
  if (!name.starts_with(kind)) return 0;
  name.remove_prefix(kind.size());
  if (name.ends_with('~')) name.remove_suffix(1);
  if (name.size() < temporarySuffixLength) return 0;
  std::string_view letters = name.substr(name.size() - temporarySuffixLength);
  name.remove_suffix(temporarySuffixLength);
  if (letters.find_first_not_of(nameLetters) != std::string_view::npos || !name.ends_with('-'))
    return 0;
  name.remove_suffix(1);
  // The process id: digits without a leading zero, of a value a process id can have.
  std::string_view id = name.substr(name.find_last_not_of("0123456789") + 1);
  pid_t pid = 0;
  if (id.empty() || id[0] == '0' ||
      std::from_chars(id.data(), id.data() + id.size(), pid).ec != std::errc())
    return 0;
  name.remove_suffix(id.size());
  // The target's name is never empty.
  if (!name.ends_with(temporaryTag) || name.size() == temporaryTag.size()) return 0;
  return pid;
}
