#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""In a mount namespace whose every mount is private (private_mounts, run by
the caller): makes a /dev of its own, with the real null device and a
datagram socket at /dev/log, runs the program given, and prints the first
record that reaches the socket within ten seconds (times
SMALLTOOLS_TIME_FACTOR, a whole number, where a slow machine sets it). Exits
1 when the program's starting process fails or nothing arrives."""

import os
import socket
import subprocess
import sys
import tempfile


def private_dev(folder):
    """The folder, holding the null device and an empty console, over /dev."""
    for name in ("null", "console"):
        open(os.path.join(folder, name), "w").close()
    subprocess.run(["mount", "--bind", "/dev/null", os.path.join(folder, "null")], check=True)
    subprocess.run(["mount", "--bind", folder, "/dev"], check=True)


def first_record(program):
    """What reached /dev/log from the program's run, or None."""
    log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    log.bind("/dev/log")
    log.settimeout(10 * int(os.environ.get("SMALLTOOLS_TIME_FACTOR") or 1))
    started = subprocess.run([program], cwd="/tmp", check=False)
    if started.returncode != 0:
        print(f"{program} exited {started.returncode}", file=sys.stderr)
        return None
    try:
        return log.recv(65536).decode()
    except socket.timeout:
        print(f"nothing reached /dev/log from {program}", file=sys.stderr)
        return None


def main(program):
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)
        try:
            private_dev(folder)
            record = first_record(program)
        finally:
            # The mounts come off before the folder goes.
            for mount in ("/dev", os.path.join(folder, "null")):
                subprocess.run(["umount", "-l", mount], check=False, stderr=subprocess.DEVNULL)
    if record is None:
        return 1
    print(record)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
