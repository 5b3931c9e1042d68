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
static void AppendTwoCharacters(std::string& out, int value) {
  if (value >= 0 && value < 100) {  // every day, hour and minute of a sound run
    out.push_back(static_cast<char>('0' + value / 10));
    out.push_back(static_cast<char>('0' + value % 10));
    return;
  }
  std::string text = std::to_string(value).substr(0, 2);
  if (value < 10) text = ("0" + text).substr(0, 2);
  out += text;
}

std::string TimeColumnText(int day, int hour, int minute) {
  std::string text;
  AppendTwoCharacters(text, day);
  text.push_back('/');
  AppendTwoCharacters(text, hour);
  AppendTwoCharacters(text, minute);
  return text;
}
