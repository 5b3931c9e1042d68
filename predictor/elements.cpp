#include "elements.h"

#include "element_file.h"
#include "stop.h"
#include "time_base.h"

#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <ostream>
#include <strings.h>
#include <sys/stat.h>

std::string InFolder(const std::string& folder, const std::string& name) {
  if (name.starts_with('/') || folder.empty() || folder == ".") return name;
  return folder + "/" + name;
}

// Opens path for reading when it is a regular file (or a device that reads as one).
static std::FILE* OpenForReading(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  struct stat st {};
  if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

// Element files are written under the capitalised designator; on a file system that keeps
// letter case apart, VELTA f8 must still find F8.DAT. Looks in the same directory for the
// one name that matches when letter case is ignored (the first in name order if several).
static std::FILE* OpenIgnoringCase(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* listing = opendir(dir.c_str());
  if (!listing) return nullptr;
  std::string match;
  while (dirent* entry = readdir(listing)) {
    if (strcasecmp(entry->d_name, base.c_str()) == 0 && (match.empty() || entry->d_name < match))
      match = entry->d_name;
  }
  closedir(listing);
  if (match.empty()) return nullptr;
  return OpenForReading(slash == std::string::npos ? match : dir + match);
}

static ProgramStop NotFound(const std::string& fileName) {
  return {0, "Warning...." + fileName + " not found!  ** Program Halted **\n"
             "Be sure to update file by running NODEFIT\n"
             "before attempting to run the program again.\n"};
}

static long long Nearest(double x) { return std::llround(x); }

Elements LoadElements(const std::string& argument, const std::string& folder,
                      const TimeBase& time, Console& console) {
  const std::string fileName = argument + ".DAT";
  const std::string path = InFolder(folder, fileName);
  std::FILE* file = OpenForReading(path);
  if (!file) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) file = OpenIgnoringCase(path);
  }
  if (!file) throw NotFound(fileName);

  ElementFields fields;
  ElementDamage damage = ReadElementFields(file, fields);
  std::fclose(file);
  if (damage.line != 0)
    throw ProgramStop{1, "Damaged element file " + PrintableText(fileName, 300) + ", line " +
                             std::to_string(damage.line) + ": expected " + damage.expected +
                             ", found " + damage.found + ".\n"
                             "Run NODEFIT to write the element file again.\n"};

  Elements e;
  e.designator = fields.designator;
  e.refOrbit = fields.refOrbit;
  e.refNodeLongitude = fields.east ? 360 - fields.longitudeNumber : fields.longitudeNumber;
  e.epochDay = CalendarToDayTime(fields.month, fields.day, fields.hour + fields.minute / 60.0,
                                 time.clockYear);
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
