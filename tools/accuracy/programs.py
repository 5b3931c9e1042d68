"""Drives the real NODEFIT and VELTA the way an operator does, in a scratch folder.

NODEFIT gets its answers on standard input, one a line; VELTA gets the station
on standard input and a fixed clock from libfaketime, so that a run can be
repeated.  Nothing here computes a prediction: the rows are read back from the
files the programs write.
"""

import os
import subprocess

CRLF = "\r\n"
# NODEFIT's question when it doubts two crossings.
DOUBT_QUESTION = " Keep these crossings? (Y) or (RETURN) to type them again "


def faketime_library():
    """The libfaketime library to preload, or None when it is not installed.

    tools/faketime-library.sh finds it, as for every other test and check.
    """
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                          "faketime-library.sh")
    found = subprocess.run(["bash", script], stdout=subprocess.PIPE, text=True)
    return found.stdout.strip() if found.returncode == 0 else None


def build(root):
    """Build the two programs with the release preset; returns their paths."""
    subprocess.run(["cmake", "--preset", "release"], cwd=root, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release", "--target", "VELTA", "NODEFIT",
                    "-j", "2"], cwd=root, check=True, stdout=subprocess.DEVNULL)
    return programs_in(root)


def programs_in(root):
    """The paths of NODEFIT and VELTA in the release preset's folder."""
    build_dir = os.path.join(root, "build", "release")
    return (os.path.join(build_dir, "derivation", "NODEFIT"),
            os.path.join(build_dir, "predictor", "VELTA"))


def write_watch_list(folder, designator):
    """A watch list with one block for the satellite: NODEFIT refuses to run without one."""
    lines = ["WATCH LIST", designator.ljust(4), "       0", "    0.00", "  0.0000", " 0.00000"]
    with open(os.path.join(folder, "WATCH.DAT"), "w", newline="") as f:
        f.write(CRLF.join(lines) + CRLF)


def typed_crossing(crossing):
    """The eight answers for one crossing: orbit, longitude, E/W, year .. minute."""
    return [str(crossing["orbit"]), "%.2f" % crossing["longitude"], crossing["letter"],
            str(crossing["year"]), str(crossing["month"]), str(crossing["day"]),
            str(crossing["hour"]), str(crossing["minute"])]


def run_nodefit(nodefit, folder, designator, first, second):
    """Derive elements from two typed crossings; returns the element file's lines."""
    answers = [designator] + typed_crossing(first) + typed_crossing(second) + [""]
    done = subprocess.run([os.path.abspath(nodefit)], cwd=folder, input="\n".join(answers) + "\n",
                          capture_output=True, text=True, timeout=30)
    path = os.path.join(folder, designator.upper() + ".DAT")
    if DOUBT_QUESTION in done.stdout:
        raise RuntimeError("NODEFIT doubts true crossings: %s" % done.stdout[-600:])
    if done.returncode != 0 or not os.path.exists(path):
        raise RuntimeError("NODEFIT failed (%d): %s" % (done.returncode, done.stdout[-300:]))
    with open(path, newline="") as f:
        return f.read().split(CRLF)


def run_nodefit_tle(nodefit, folder, designator, tle, clock):
    """NODEFIT --tle on the satellite's set at a fixed clock ('YYYY-MM-DD hh:mm:ss', UTC),
    the set in the published three-line form; returns the element file's lines."""
    with open(os.path.join(folder, "sets.tle"), "w", newline="") as f:
        f.write("%-24s\n%s\n%s\n" % (tle["name"], tle["line1"], tle["line2"]))
    catalogue = tle["line1"][2:7]
    env = dict(os.environ, TZ="UTC", LD_PRELOAD=faketime_library(), FAKETIME=clock,
               FAKETIME_DONT_FAKE_MONOTONIC="1")
    done = subprocess.run([os.path.abspath(nodefit), "--tle", "sets.tle", designator, catalogue],
                          cwd=folder, env=env, capture_output=True, text=True, timeout=60)
    path = os.path.join(folder, designator.upper() + ".DAT")
    if done.returncode != 0 or not os.path.exists(path):
        raise RuntimeError("NODEFIT --tle failed (%d): %s" % (done.returncode, done.stdout[-600:]))
    with open(path, newline="") as f:
        return f.read().split(CRLF)


def run_velta(velta, folder, designator, clock, latitude, longitude_east):
    """One prediction at a fixed clock ('YYYY-MM-DD hh:mm:ss', UTC); returns the rows."""
    env = dict(os.environ, TZ="UTC", LD_PRELOAD=faketime_library(), FAKETIME=clock,
               FAKETIME_DONT_FAKE_MONOTONIC="1")
    station = "%.2f\n%.2f\n" % (latitude, longitude_east)
    done = subprocess.run([os.path.abspath(velta), designator], cwd=folder, env=env,
                          input=station, capture_output=True, text=True, timeout=30)
    if done.returncode != 0:
        raise RuntimeError("VELTA failed (%d): %s" % (done.returncode, done.stdout[-300:]))
    with open(os.path.join(folder, designator + "VELTA.TMP"), newline="") as f:
        text = f.read()
    return [parse_row(line) for line in text.split(CRLF) if line.strip()]


def minutes_of(text):
    """'DD/HHMM' to (day of month, minute of day)."""
    return int(text[0:2]), int(text[3:5]) * 60 + int(text[5:7])


def parse_row(line):
    """One fixed-width row of the rows file (designator of up to 4 characters)."""
    longitude = float(line[12:21])
    east = line[21:25] == " E  "
    nodal_day, nodal_minute = minutes_of(line[40:47])
    over_day, over_minute = minutes_of(line[50:57])
    day_of_year = int(line[30:37])
    # The overhead time shows only its day of month; it lies within a day of
    # the node, so a jump of more than one day is a change of month.
    shift = over_day - nodal_day
    if shift > 1:
        shift = -1
    elif shift < -1:
        shift = 1
    return {
        "orbit": int(line[4:10]),
        "direction": line[10:12].strip(),
        "node_west": (360.0 - longitude) if east else longitude,
        "month": int(line[25:30]),
        "nodal_time": day_of_year + nodal_minute / 1440.0,
        "overhead_time": day_of_year + shift + over_minute / 1440.0,
        "distance": float(line[57:68]),
        "marked": line[68:75] == "      *",
    }
