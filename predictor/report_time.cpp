#include "predictor/report_time.h"

#include "common/calendar.h"

YearTime PlaceInYear(double t, int clockYear) {
  int wholeDay = WholeDay(t, DayRounding::down);
  if (wholeDay > YearLengthEveryFourth(clockYear))
    return {t - YearLengthEveryFourth(clockYear), clockYear + 1};
  if (wholeDay < 1) return {t + YearLengthEveryFourth(clockYear - 1), clockYear - 1};
  return {t, clockYear};
}

// The decimal text cut to two characters; below 10 (negatives too) a "0" goes in front.
static void OddTwoCharacters(char* out, int value) {
  std::string text = std::to_string(value).substr(0, 2);
  if (value < 10) text = ("0" + text).substr(0, 2);
  text.copy(out, 2);
}

static inline void TwoCharacters(char* out, int value) {
  if (value < 0 || value >= 100) return OddTwoCharacters(out, value);
  out[0] = static_cast<char>('0' + value / 10);  // every day, hour and minute of a sound run
  out[1] = static_cast<char>('0' + value % 10);
}

std::string TimeColumnText(int day, int hour, int minute) {
  char text[7];
  TwoCharacters(text, day);
  text[2] = '/';
  TwoCharacters(text + 3, hour);
  TwoCharacters(text + 5, minute);
  return {text, sizeof text};
}
