// What the programs show the operator, written out once for every test that compares a
// screen. They are typed here on their own, not taken from the programs' code, so that a
// prompt or a message changed there fails the tests that meet it. The whole screens of
// tests/fixtures hold the same texts byte for byte, as fixtures do.
#pragma once

#include <cstdio>
#include <string>

namespace screen_texts {

// NODEFIT's dialogue.
inline const std::string designatorPrompt = "Enter Satellite Designator: F8, F9, F10, or N11: \n";
// The eight entries of a crossing, in the order they are asked.
inline const std::string crossingPromptList[8] = {
    "Enter orbit #:  ", "Enter long:     ", "E or W:         ", "Enter Year [YYYY]:    ",
    "Enter month:    ", "Enter day:      ", "Enter hour:     ", "Enter minutes:  "};
// The eight as one crossing shows them, each answer typed.
inline const std::string crossingPrompts =
    "Enter orbit #:  Enter long:     E or W:         Enter Year [YYYY]:    Enter month:    "
    "Enter day:      Enter hour:     Enter minutes:  ";
inline const std::string firstOrbit = "FIRST ORBIT:\n\n";
inline const std::string secondOrbit = "\n\nSECOND ORBIT:\n\n";
inline const std::string updatingWatchList = " Updating Watch.dat file \n";
inline const std::string repeatQuestion = "\nProcess another satellite? (Y) or (RETURN) to EXIT \n";
inline const std::string doubtQuestion =
    " Keep these crossings? (Y) or (RETURN) to type them again \n";
// A time of day as the doubt note shows it: "09:47".
inline std::string Clock(int hour, int minute) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
  return text;
}
// One satellite's whole dialogue when both files are saved.
inline const std::string wholeDialogue = designatorPrompt + firstOrbit + crossingPrompts +
                                         secondOrbit + crossingPrompts + updatingWatchList +
                                         repeatQuestion;

// NODEFIT's ends.
// The lines before the report when the folder's sync fails after the renames: names is
// "F8.DAT and WATCH.DAT" or an element file alone of six characters, such as N9.DAT, which
// put the line's break where it is; reason is the system's.
inline std::string NotDurable(const std::string& names, const std::string& reason) {
  if (names.find(" and ") != std::string::npos)
    return " " + names +
           " were replaced, but may not survive a power loss: the\n"
           " folder could not be synced (" +
           reason + ").\n";
  return " " + names +
         " was replaced, but may not survive a power loss: the folder could not be\n"
         " synced (" +
         reason + ").\n";
}
inline const std::string noWatchList = " File WATCH.DAT not found.\n";
inline std::string NotInWatchList(const std::string& designator) {
  return " Satellite " + designator + " is not in WATCH.DAT; the watch list is left unchanged.\n";
}
// The report line: "Runtime error 021 at WATCH.DAT.".
inline std::string RuntimeErrorLine(int code, const std::string& place) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", code);
  return "Runtime error " + std::string(number) + " at " + place + ".\n";
}
// VELTA's screen.
inline const std::string banner =
    "    SSM/I - OLS  Velta Determination Program  Ver 2.0 \n\n"
    "    Ground Station Operations       12 December 1990\n\n\n";
inline const std::string latitudePrompt = "Enter latitude (0 to 90, North = positive):  ";
inline const std::string longitudePrompt = "Enter longitude (0 to 180, East = positive):  ";
inline const std::string latitudeRetry = "Please enter a latitude between -90 and 90:\n";
inline const std::string longitudeRetry = "Please enter a longitude between 0 and 180:\n";
inline const std::string numberExpected = "A number is expected.\n";
inline const std::string staleWarning =
    "\nWARNING...the ephemeris elements are over 2 weeks old.\n";
inline const std::string pressAnyKey = "Press any key to continue...";

// VELTA's refusals and stops.
// A file, or the keyboard or screen, that cannot be used: "Cannot read F8.DAT: reason.".
inline std::string Cannot(const std::string& verb, const std::string& name,
                          const std::string& why) {
  return "Cannot " + verb + " " + name + ": " + why + ".\n";
}
inline const std::string usageLine = "Use VELTA F* to run program! * = 8 or 10\n";
inline const std::string stationNotEntered =
    "\nEnd of input: the station position was not entered.\n";
// The element file, named as shown, is not there.
inline std::string NotFound(const std::string& shownName) {
  return "Warning...." + shownName +
         " not found!  ** Program Halted **\n"
         "Be sure to update file by running NODEFIT\n"
         "before attempting to run the program again.\n";
}
// The element file's damage at a line: what was expected there and what was found, with
// the line ends the screen breaks that text at after "...line 16: expected ".
inline std::string Damaged(const std::string& shownName, int line,
                           const std::string& expectedAndFound) {
  return "Damaged element file " + shownName + ", line " + std::to_string(line) + ": expected " +
         expectedAndFound + ".\nRun NODEFIT to write the element file again.\n";
}

// A text as a terminal shows it: each line end a CR LF.
inline std::string OnTerminal(const std::string& text) {
  std::string shown;
  for (char c : text) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
}

}  // namespace screen_texts
