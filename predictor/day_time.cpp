#include "predictor/day_time.h"

#include "common/calendar.h"

YearTime PlaceInYear(double t, int clockYear) {
  int wholeDay = WholeDay(t);
  if (wholeDay > YearLengthEveryFourth(clockYear))
    return {t - YearLengthEveryFourth(clockYear), clockYear + 1};
  if (wholeDay < 1) return {t + YearLengthEveryFourth(clockYear - 1), clockYear - 1};
  return {t, clockYear};
}

// The decimal text cut to two characters; below 10 (negatives too) a "0" goes in front.
static std::string TwoCharacters(int value) {
  std::string text = std::to_string(value).substr(0, 2);
  if (value < 10) text = ("0" + text).substr(0, 2);
  return text;
}

std::string FormatDayTime(int day, int hour, int minute) {
  return TwoCharacters(day) + "/" + TwoCharacters(hour) + TwoCharacters(minute);
}
