#!/usr/bin/env python3
"""Printers of the demo restaurant on 127.0.0.1: one TCP listener a printer.

Each listener takes whatever the station sends and appends it to
FOLDER/NAME.bin, and writes beside it FOLDER/NAME.txt, the same bytes as
readable text (the module's code page, Mazovia, as UTF-8; the printer's
control sequences left out). Each print-out also goes to a file of its
own, FOLDER/NAME-N.txt, N counting the connections from 1.

Usage: printer-listener.py --folder FOLDER --ports FILE NAME...
       printer-listener.py --decode BYTES TEXT
The ports the system gave go into FILE, one line "NAME PORT" a printer,
once every listener listens. Ends on SIGTERM or SIGINT. With --decode it
only writes the readable text of a file of printer bytes (the fiscal
printer's print-outs).
"""
import argparse
import os
import selectors
import signal
import socket
import sys

# The Polish letters of Mazovia; the other bytes above 0x7F as code page 437.
MAZOVIA = {
    0x86: "ą", 0x8D: "ć", 0x8F: "Ą", 0x90: "Ę", 0x91: "ę", 0x92: "ł", 0x95: "Ć", 0x98: "Ś",
    0x9C: "Ł", 0x9E: "ś", 0xA0: "Ź", 0xA1: "Ż", 0xA2: "ó", 0xA3: "Ó", 0xA4: "ń", 0xA5: "Ń",
    0xA6: "ź", 0xA7: "ż",
}
# ESC commands and how many argument bytes follow them.
ESC_ARGUMENTS = {ord("@"): 0, ord("!"): 1, ord("-"): 1, ord("E"): 1, ord("G"): 1, ord("a"): 1, ord("d"): 1,
                 ord("p"): 3, ord("t"): 1, ord("R"): 1, ord("M"): 1, ord("J"): 1, ord("3"): 1, ord("2"): 0}
GS_ARGUMENTS = {ord("V"): 1, ord("!"): 1, ord("B"): 1}


def readable(data):
    """The bytes as text a person reads."""
    out = []
    i = 0
    while i < len(data):
        b = data[i]
        if b == 0x1B and i + 1 < len(data):
            i += 2 + ESC_ARGUMENTS.get(data[i + 1], 0)
            continue
        if b == 0x1D and i + 1 < len(data):
            i += 2 + GS_ARGUMENTS.get(data[i + 1], 0)
            continue
        if b in (0x0A,):
            out.append("\n")
        elif b == 0x0C:
            out.append("\n")
        elif b < 0x20 or b == 0x7F:
            pass
        elif b < 0x80:
            out.append(chr(b))
        else:
            out.append(MAZOVIA.get(b) or bytes([b]).decode("cp437"))
        i += 1
    return "".join(out)


class Printer:
    def __init__(self, folder, name):
        self.name = name
        self.binary = os.path.join(folder, name + ".bin")
        self.text = os.path.join(folder, name + ".txt")
        self.folder = folder
        self.jobs = 0
        self.all = b""
        open(self.binary, "wb").close()
        open(self.text, "w").close()
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(8)
        self.socket.setblocking(False)

    def port(self):
        return self.socket.getsockname()[1]

    def job_started(self):
        self.jobs += 1
        return bytearray()

    def job_ended(self, job):
        if not job:
            return
        self.all += bytes(job)
        with open(self.binary, "ab") as f:
            f.write(job)
        with open(self.text, "w", encoding="utf-8") as f:
            f.write(readable(self.all))
        with open(os.path.join(self.folder, "%s-%d.txt" % (self.name, self.jobs)), "w", encoding="utf-8") as f:
            f.write(readable(bytes(job)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--decode", nargs=2, metavar=("BYTES", "TEXT"))
    parser.add_argument("--folder")
    parser.add_argument("--ports")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    if args.decode:
        with open(args.decode[0], "rb") as f:
            data = f.read()
        with open(args.decode[1], "w", encoding="utf-8") as f:
            f.write(readable(data))
        return 0
    if not args.folder or not args.ports or not args.names:
        parser.error("--folder, --ports and the printers' names are needed")
    os.makedirs(args.folder, exist_ok=True)
    printers = [Printer(args.folder, n) for n in args.names]
    selector = selectors.DefaultSelector()
    for p in printers:
        selector.register(p.socket, selectors.EVENT_READ, ("listener", p, None))
    with open(args.ports + ".tmp", "w") as f:
        for p in printers:
            f.write("%s %d\n" % (p.name, p.port()))
    os.replace(args.ports + ".tmp", args.ports)

    running = [True]

    def stop(*_):
        running[0] = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    while running[0]:
        try:
            events = selector.select(0.2)
        except InterruptedError:
            continue
        for key, _ in events:
            kind, printer, job = key.data
            if kind == "listener":
                try:
                    connection, _ = printer.socket.accept()
                except BlockingIOError:
                    continue
                connection.setblocking(False)
                selector.register(connection, selectors.EVENT_READ, ("job", printer, printer.job_started()))
                continue
            try:
                chunk = key.fileobj.recv(65536)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError:
                chunk = b""
            if chunk:
                job.extend(chunk)
                continue
            selector.unregister(key.fileobj)
            key.fileobj.close()
            printer.job_ended(job)
    # What is still open is kept too.
    for key in list(selector.get_map().values()):
        kind, printer, job = key.data
        if kind == "job":
            printer.job_ended(job)
    return 0


if __name__ == "__main__":
    sys.exit(main())
