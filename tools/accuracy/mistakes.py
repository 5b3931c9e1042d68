"""Every single typing mistake of a true crossing pair, typed into the real NODEFIT.

One digit replaced, two neighbouring digits swapped, a digit dropped or doubled,
E and W swapped, in each of the sixteen answers of a pair; each typed without
the satellite's earlier element file in the folder, and once beside each of its
element files of 1 to 30 days before.  An
answer out of its range is asked again by NODEFIT, and the operator then types
it right.  A doubted pair is answered with an empty line and the input ends, so
nothing is written.  Written elements are compared with the true pair's by the
predictor's arithmetic: node time and longitude of each orbit for two days.
"""

import os
import shutil
import subprocess
import tempfile

import checks
import programs

FIELDS = ("orbit", "longitude", "letter", "year", "month", "day", "hour", "minute")
FIELD_NAMES = ("orbit", "longitude", "E or W", "year", "month", "day", "hour", "minutes")
PROMPTS = ("Enter orbit #:  ", "Enter long:     ", "E or W:         ", "Enter Year [YYYY]:    ",
           "Enter month:    ", "Enter day:      ", "Enter hour:     ", "Enter minutes:  ")
RANGES = {"longitude": (0.0, 360.0), "year": (1901, 2099), "month": (1, 12),
          "day": (1, 31), "hour": (0, 23), "minute": (0, 59)}
QUESTION = programs.DOUBT_QUESTION
OFF_MINUTES = 5.0        # a listed time moved by more than this is wrong
OFF_DEGREES = 2.0        # and a track moved by more than this
COMPARED_DAYS = 2.0      # orbits compared: those of two days from the second crossing


def answer_mistakes(text):
    """Every single typing mistake of one answer: [(kind, typed text)], no text twice."""
    if text in ("E", "W"):
        return [("E and W swapped", "W" if text == "E" else "E")]
    found = []
    for i, ch in enumerate(text):
        if not ch.isdigit():
            continue
        found += [("digit replaced", text[:i] + d + text[i + 1:]) for d in "0123456789"
                  if d != ch]
        if i + 1 < len(text) and text[i + 1].isdigit() and text[i + 1] != ch:
            found.append(("digits swapped", text[:i] + text[i + 1] + ch + text[i + 2:]))
        if len(text) > 1:     # an empty answer is only waited through
            found.append(("digit dropped", text[:i] + text[i + 1:]))
        found.append(("digit doubled", text[:i] + ch + text[i:]))
    seen, unique = {text}, []
    for kind, typed in found:
        if typed not in seen:
            seen.add(typed)
            unique.append((kind, typed))
    return unique


def asked_again(field, typed):
    """Whether NODEFIT asks the answer again: a number outside the answer's range."""
    if field not in RANGES:
        return False
    low, high = RANGES[field]
    value = float(typed) if field == "longitude" else int(typed)
    return not low <= value <= high


def crossings_of(answers):
    """The two crossings of sixteen typed answers, as the checks' mirror takes them."""
    found = []
    for start in (0, len(FIELDS)):
        a = answers[start:start + len(FIELDS)]
        found.append({"orbit": int(a[0]), "longitude": float(a[1]), "letter": a[2],
                      "year": int(a[3]), "month": int(a[4]), "day": int(a[5]),
                      "hour": int(a[6]), "minute": int(a[7])})
    return found


def pair_mistakes(first, second):
    """All mistakes of a pair: (crossing 0 or 1, field, kind, answers as typed, asked again)."""
    answers = programs.typed_crossing(first) + programs.typed_crossing(second)
    found = []
    for index, text in enumerate(answers):
        crossing, field = divmod(index, len(FIELDS))
        for kind, typed in answer_mistakes(text):
            again = asked_again(FIELDS[field], typed)
            typed_answers = answers[:index] + [typed] + ([text] if again else []) \
                + answers[index + 1:]
            found.append((crossing, FIELDS[field], kind, typed, typed_answers, again))
    return found


def slip_minutes(field, true_text, typed):
    """How many minutes a time typo moves its crossing; None for other answers."""
    if field == "minute":
        return int(typed) - int(true_text)
    if field == "hour":
        return 60 * (int(typed) - int(true_text))
    return None


def node_at(elements, orbit, year):
    """The predictor's node of an orbit: day number and West longitude."""
    k = orbit - elements["orbit"]
    reference = checks.crossing_days(year, elements["month"], elements["day"],
                                     elements["hour"], elements["minute"])
    return (reference + k * elements["period"] / 1440.0,
            (elements["west"] + k * elements["precession"]) % 360.0)


def moved(written, true, second_orbit, year):
    """Largest shift of a node's time (minutes) and longitude (degrees) over two days."""
    orbits = round(COMPARED_DAYS * 1440.0 / true["period"])
    worst_minutes = worst_degrees = 0.0
    for orbit in range(second_orbit, second_orbit + orbits + 1):
        t_w, west_w = node_at(written, orbit, year)
        t_t, west_t = node_at(true, orbit, year)
        worst_minutes = max(worst_minutes, abs(t_w - t_t) * 1440.0)
        worst_degrees = max(worst_degrees, abs(checks.wrap(west_w - west_t)))
    return worst_minutes, worst_degrees


def prompts_shown(screen):
    """How many entry prompts the screen shows before the questions at the end."""
    for end in (QUESTION, "Process another satellite?"):
        if end in screen:
            screen = screen[:screen.index(end)]
    return sum(screen.count(p) for p in PROMPTS)


def type_pair(nodefit, folder, designator, answers, earlier_text):
    """One run: the folder holds the watch list and, when given, the earlier element file.

    Returns the outcome (refused, doubted, written), the exit status, the screen and
    the element file's lines when written.
    """
    programs.write_watch_list(folder, designator)
    path = os.path.join(folder, designator + ".DAT")
    if earlier_text is None:
        if os.path.exists(path):
            os.unlink(path)
    else:
        with open(path, "w", newline="") as f:
            f.write(earlier_text)
    done = subprocess.run([os.path.abspath(nodefit)], cwd=folder,
                          input="\n".join([designator] + answers + [""]) + "\n",
                          capture_output=True, text=True, timeout=30)
    text = None
    if os.path.exists(path):
        with open(path, newline="") as f:
            text = f.read()
    if QUESTION in done.stdout:
        if done.returncode == 0 or text != earlier_text:
            raise RuntimeError("a doubted pair was written (%d)" % done.returncode)
        return "doubted", done, None
    if done.returncode != 0:
        if text != earlier_text:
            raise RuntimeError("a refused pair was written (%d)" % done.returncode)
        return "refused", done, None
    return "written", done, text.split(programs.CRLF)


def study_pair(job):
    """Every mistake of one true pair, beside one earlier file or none (a pool job).

    job: NODEFIT, designator, spacing, the pair, and the file's age in days with the
    true crossings it is derived from, or None and None for the run without a file."""
    nodefit, designator, spacing, first, second, age, earlier = job
    with_file = age is not None
    folder = tempfile.mkdtemp(prefix="accuracy-")
    try:
        programs.write_watch_list(folder, designator)
        earlier_text = earlier_elements = None
        if with_file:
            earlier_text = "\r\n".join(programs.run_nodefit(nodefit, folder, designator,
                                                             *earlier))
            earlier_elements = checks.read_element_file(earlier_text.split(programs.CRLF))
        true_lines = programs.run_nodefit(nodefit, folder, designator, first, second)
        true = checks.read_element_file(true_lines)
        answers = programs.typed_crossing(first) + programs.typed_crossing(second)
        outcome, done, _ = type_pair(nodefit, folder, designator, answers, earlier_text)
        if outcome != "written":
            raise RuntimeError("%s: the true pair %s is %s beside the file %s days old"
                               % (designator, answers, outcome, age))
        records = []
        for crossing, field, kind, typed, typed_answers, again in pair_mistakes(first, second):
            true_text = answers[crossing * len(FIELDS) + FIELDS.index(field)]
            outcome, done, lines = type_pair(nodefit, folder, designator, typed_answers,
                                             earlier_text)
            shown = prompts_shown(done.stdout)
            if again != (shown == 2 * len(FIELDS) + 1) or (again and outcome != "written"):
                raise RuntimeError("%s: %s typed as %s: %d prompts shown, %s"
                                   % (designator, field, typed, shown, outcome))
            record = {"designator": designator, "spacing": spacing,
                      "with_file": with_file, "file_age": age, "crossing": crossing + 1,
                      "field": field, "kind": kind, "true": true_text, "typed": typed,
                      "slip_minutes": slip_minutes(field, true_text, typed),
                      "outcome": "asked again" if again else outcome,
                      "status": done.returncode, "off": False}
            if outcome in ("doubted", "written") and not again:
                # The program and the mirror of its checks must agree on every pair.
                mirror = checks.doubted(*crossings_of(typed_answers), earlier_elements)
                if mirror != (outcome == "doubted"):
                    raise RuntimeError("%s: %s typed as %s beside the file %s days old is %s, "
                                       "the mirror says %s"
                                       % (designator, field, typed, age, outcome,
                                          "doubted" if mirror else "not doubted"))
            if outcome == "written" and not again:
                minutes, degrees = moved(checks.read_element_file(lines), true,
                                         second["orbit"], first["year"])
                record.update(moved_minutes=minutes, moved_degrees=degrees,
                              off=minutes > OFF_MINUTES or degrees > OFF_DEGREES)
            records.append(record)
        return records
    finally:
        shutil.rmtree(folder, ignore_errors=True)
