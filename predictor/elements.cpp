#include "predictor/elements.h"

#include "common/calendar.h"
#include "common/element_file.h"
#include "common/longitude.h"
#include "common/stop.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ostream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

std::string InFolder(const std::string& folder, const std::string& name) {
  if (name.starts_with('/') || folder.empty() || folder == ".") return name;
  return folder + "/" + name;
}

static ProgramStop NotFound(const std::string& fileName) {
  return {1, "Warning...." + fileName + " not found!  ** Program Halted **\n"
             "Be sure to update file by running NODEFIT\n"
             "before attempting to run the program again.\n"};
}

static ProgramStop CannotRead(const std::string& fileName, const std::string& why) {
  return {1, "Cannot read " + PrintableText(fileName, 300) + ": " + why + ".\n"};
}

static const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// Opens path for reading when it is a regular file; nullptr when there is nothing of that
// name or only a directory. The open does not wait: a named pipe opened for reading would
// block until some writer came. Anything else under the name stops the run with the reason.
static std::FILE* OpenRegular(const std::string& path, const std::string& shownName) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return nullptr;
    throw CannotRead(shownName, std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    throw CannotRead(shownName, std::strerror(error));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw CannotRead(shownName, std::string("it is ") + KindOf(st.st_mode) + ", not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    int error = errno;
    ::close(fd);
    throw CannotRead(shownName, std::strerror(error));
  }
  return file;
}

// Element files are written under the capitalised designator; on a file system that keeps
// letter case apart, VELTA f8 must still find F8.DAT. The one regular file of the folder
// whose name matches when letter case is ignored is read; with several, none is guessed.
static std::FILE* OpenIgnoringCase(const std::string& path, const std::string& fileName) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t shownSlash = fileName.rfind('/');
  std::string shownDir = shownSlash == std::string::npos ? "" : fileName.substr(0, shownSlash + 1);
  DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
  if (!listing) return nullptr;
  std::string regular, special;
  int regularCount = 0;
  while (dirent* entry = readdir(listing)) {
    if (strcasecmp(entry->d_name, base.c_str()) != 0) continue;
    struct stat st {};
    if (::stat((dir + entry->d_name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    std::string& slot = S_ISREG(st.st_mode) ? regular : special;
    if (S_ISREG(st.st_mode)) ++regularCount;
    if (slot.empty() || entry->d_name < slot) slot = entry->d_name;
  }
  closedir(listing);
  if (regularCount > 1)
    throw CannotRead(fileName, "more than one file matches it when letter case is ignored");
  std::string match = regular.empty() ? special : regular;
  if (match.empty()) return nullptr;
  return OpenRegular(dir + match, shownDir + match);
}

static long long Nearest(double x) { return std::llround(x); }  // halves away from zero

Elements LoadElements(const std::string& argument, const std::string& folder,
                      const TimeBase& time, Console& console) {
  const std::string fileName = argument + ".DAT";
  const std::string path = InFolder(folder, fileName);
  std::FILE* file = OpenRegular(path, fileName);
  if (!file) file = OpenIgnoringCase(path, fileName);
  if (!file) throw NotFound(fileName);

  ElementFields fields;
  ElementDamage damage = ReadElementFields(file, fields);
  std::fclose(file);
  if (damage.readError) throw CannotRead(fileName, std::strerror(damage.readError));
  if (damage.line != 0)
    throw ProgramStop{1, "Damaged element file " + PrintableText(fileName, 300) + ", line " +
                             std::to_string(damage.line) + ": expected " + damage.expected +
                             ", found " + damage.found + ".\n"
                             "Run NODEFIT to write the element file again.\n"};

  Elements e;
  e.designator = fields.designator;
  e.refOrbit = fields.refOrbit;
  e.refNodeLongitude = WestPositive(fields.longitudeNumber, fields.east ? 'E' : 'W');
  const double hours = fields.hour + fields.minute / 60.0;
  const int year = time.clockYear;
  e.epochDay = CalendarToDayTime(fields.month, fields.day, hours, year);
  // The file holds no year. A crossing more than half a year ahead of today was observed
  // last year: counted back from this year's day 1, it lies on day 0 or before.
  if (e.epochDay - time.nowDay > 183)
    e.epochDay = CalendarToDayTime(fields.month, fields.day, hours, year - 1) -
                 YearLengthEveryFourth(year - 1);
  e.periodMinutes = fields.periodMinutes;
  e.precessionPerOrbit = fields.precessionPerOrbit;

  long long age = Nearest(time.nowDay) - Nearest(e.epochDay);
  if (age > staleLimitDays) {
    console.out << "\nWARNING...the ephemeris elements are over 2 weeks old.\n"
                   "Press any key to continue...";
    WaitForKey(console);
  }
  return e;
}
