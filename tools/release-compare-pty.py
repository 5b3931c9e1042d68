#!/usr/bin/env python3
"""Runs one program on a pseudo-terminal of 24 x 80 and types its answers, for
tools/release-compare.sh:

    release-compare-pty.py SCREEN STEPS -- COMMAND [ARG...]

STEPS is a file of lines PROMPT<TAB>KEYS: each KEYS (\\r for Enter) is typed once PROMPT
has shown since the previous one, a little after, so that a program that throws away what
was typed before its prompt has shown it. Everything the terminal shows goes to SCREEN,
and the exit status (128 + the signal for a signalled run) is printed. The whole run has a
deadline of 30 seconds: past it the run's process group is killed, and the status is
"timeout" followed by the prompt that was awaited.
"""
import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import termios
import time

DEADLINE = 30.0
SETTLE = 0.2


def main():
    screen_path, steps_path = sys.argv[1], sys.argv[2]
    command = sys.argv[sys.argv.index("--") + 1:]
    steps = []
    with open(steps_path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            prompt, keys = line.split("\t", 1)
            steps.append((prompt.encode(), keys.replace("\\r", "\r").encode()))

    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))

    def controlling():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    child = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave,
                             start_new_session=True, preexec_fn=controlling)
    os.close(slave)
    end = time.monotonic() + DEADLINE
    screen = b""
    seen = 0
    status = None
    open_ = True
    while open_:
        left = end - time.monotonic()
        if left <= 0:
            break
        if steps and steps[0][0] in screen[seen:]:
            prompt, keys = steps.pop(0)
            seen = screen.index(prompt, seen) + len(prompt)
            time.sleep(SETTLE)
            os.write(master, keys)
            continue
        ready, _, _ = select.select([master], [], [], min(left, 0.1))
        if ready:
            try:
                got = os.read(master, 4096)
            except OSError:  # EIO: every holder of the terminal has closed it
                got = b""
            if got:
                screen += got
            else:
                open_ = False
    while status is None and time.monotonic() < end:
        status = child.poll()
        if status is None:
            time.sleep(0.05)
    with open(screen_path, "wb") as f:
        f.write(screen)
    if status is None:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait(timeout=5)
        awaited = steps[0][0].decode(errors="replace") if steps else "the end"
        print("timeout at " + awaited)
        return
    print(128 - status if status < 0 else status)


main()
