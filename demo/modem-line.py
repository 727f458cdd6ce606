#!/usr/bin/env python3
"""Runs a program with a modem on one of the station's COM ports.

The modem is the other end of a pseudo-terminal: COM n of the program
(ORVANTA_COM<n>) names the terminal's slave side. The modem answers every
command the program sends (ended by a carriage return) with "OK". The
telephone line rings once the program listens: with the first command the
program sends, before its answer, the modem reports RING and the caller's
number ("+CLIP:"), so the call is in the station's log before the
program's switching on of the modem ends. Several --number options ring
one call each, with the program's first commands in turn.

Usage: modem-line.py [--com N] [--number NUMBER]... [--log FILE] -- PROGRAM ARGS...
The exit code is the program's; the commands the modem took are listed on
standard error (and in FILE when given).
"""
import argparse
import os
import pty
import select
import subprocess
import sys
import termios
import tty


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--com", type=int, default=2)
    parser.add_argument("--number", action="append")
    parser.add_argument("--log")
    parser.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    program = args.program[1:] if args.program[:1] == ["--"] else args.program
    if not program:
        parser.error("no program to run")
    numbers = args.number or ["+48221234567"]
    if not (1 <= args.com <= 255) or not all(n.lstrip("+").isdigit() for n in numbers):
        parser.error("COM 1-255 and a number of digits")

    master, slave = pty.openpty()
    # Raw from the start: nothing echoes before the program sets the line.
    tty.setraw(slave, termios.TCSANOW)
    environment = dict(os.environ)
    environment["ORVANTA_COM%d" % args.com] = os.ttyname(slave)
    child = subprocess.Popen(program, env=environment)

    commands = []
    pending = b""
    calls = list(numbers)
    while child.poll() is None:
        ready, _, _ = select.select([master], [], [], 0.2)
        if not ready:
            continue
        try:
            chunk = os.read(master, 1024)
        except OSError:
            continue
        pending += chunk
        reply = b""
        while b"\r" in pending:
            command, pending = pending.split(b"\r", 1)
            command = command.strip(b"\n").decode("ascii", "replace")
            commands.append(command)
            if calls:
                reply += b'\r\nRING\r\n\r\n+CLIP: "%s",145,,,"",0\r\n' % calls.pop(0).encode()
            reply += b"\r\nOK\r\n"
        if reply:
            os.write(master, reply)
    os.close(master)
    os.close(slave)

    report = "modem: %s\n" % (" | ".join(commands) if commands else "no command came")
    sys.stderr.write(report)
    if args.log:
        with open(args.log, "w", encoding="utf-8") as out:
            out.write(report)
    return child.returncode if child.returncode >= 0 else 128 - child.returncode


if __name__ == "__main__":
    sys.exit(main())
