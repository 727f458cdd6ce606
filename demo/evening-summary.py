#!/usr/bin/env python3
"""The demo restaurant's evening, step by step, from what it left behind.

Reads the evening's folder (pictures/, print/, the fiscal printer's memory,
the card terminal's journal, the hotel's exchange files) and prints each
step: a one-line summary, then the paths of its pictures and print-outs.
With --display-script FILE it writes instead the customer display's script
that shows the pre-bill's receipt (the sales program's feed) and ends.

Usage: evening-summary.py FOLDER
       evening-summary.py --display-script FILE FOLDER
Ends with 1 when a step left nothing behind.
"""
import argparse
import os
import re
import sys


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def key_values(text):
    values = {}
    for line in text.splitlines():
        parts = line.split(" ", 1)
        if len(parts) == 2:
            values[parts[0]] = parts[1].strip()
    return values


def ticket_items(text):
    """The item lines of a kitchen ticket: name, then the quantity at the end."""
    return [line for line in text.splitlines() if re.search(r"\S\s{2,}\d+\s*$", line)]


def bill_items(text):
    """(name, quantity, price, value) of each line of a pre-bill."""
    lines = text.splitlines()
    items = []
    for i in range(1, len(lines)):
        m = re.match(r"^\s*([\d.,]+)\*([\d.,]+)\s+([\d.,]+)\s*$", lines[i])
        if m and lines[i - 1].strip():
            items.append((lines[i - 1].strip(), m.group(1), m.group(2), m.group(3)))
    return items


def figure(text, label):
    m = re.search(r"^" + re.escape(label) + r"\s+(?:\d+\s+)?([\d.]+)\s*$", text, re.M)
    return m.group(1) if m else "?"


def zl(grosze):
    try:
        return "%.2f" % (int(grosze) / 100)
    except ValueError:
        return "?"


def display_script(prebill, path):
    items = bill_items(prebill)
    total = re.search(r"Razem:\s*([\d.]+)", prebill)
    datagram = "PAR:\\x01"
    for name, quantity, price, value in items:
        datagram += "LIN:%s\\t%s\\t%s\\t%s\\n" % (name.replace('"', "'"), quantity, price, value)
    datagram += "SUM:Suma %s\\tEND:\\x1A" % (total.group(1) if total else "?")
    with open(path, "w", encoding="utf-8") as f:
        f.write("# The guests' display: the receipt of table 5 as the sales program sends it.\n")
        f.write("clock 19:30\n")
        f.write('send "%s"\n' % datagram)
        f.write("png evening-goscie-paragon.png\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--display-script")
    parser.add_argument("folder")
    args = parser.parse_args()
    top = args.folder
    pictures = os.path.join(top, "pictures")
    prints = os.path.join(top, "print")
    p = lambda name: os.path.join(pictures, name)
    t = lambda name: os.path.join(prints, name)
    prebill = read(t("rachunki-1.txt"))
    if args.display_script:
        display_script(prebill, args.display_script)
        return 0

    fiscal = key_values(read(os.path.join(top, "fiscal.mem")))
    scale = dict(line.split(" ", 1) for line in read(os.path.join(top, "scale.state")).splitlines() if " " in line)
    charges = [line.split() for line in read(os.path.join(top, "terminal.journal")).splitlines() if line.strip()]
    kitchen, bar = read(t("kuchnia-1.txt")), read(t("bar-1.txt"))
    waiterZ, shiftZ = read(t("rachunki-2.txt")), read(t("rachunki-3.txt"))
    hotel = read(os.path.join(top, "data", "dyski", "c", "Integracja", "Transakcje.txt"))
    items = bill_items(prebill)
    total = re.search(r"Razem:\s*([\d.]+)", prebill)
    total = total.group(1) if total else "?"
    charge = charges[0] if charges else ["?", "0", "0", "?"]
    cash = zl(fiscal.get("cash", "?"))
    steps = [
        ("start: Anna (PIN 1111) na ekranie startowym, zmiana otwarta, plan sali 1",
         ["evening-01-start.png", "evening-02-sala.png"], []),
        ("stolik 5: %d pozycje, kuchnia %d, bar %d" % (len(items), len(ticket_items(kitchen)), len(ticket_items(bar))),
         ["evening-03-zamowienie.png", "evening-04-wyslane.png"], ["kuchnia-1.txt", "bar-1.txt"]),
        ("ekran kuchni (-wh=kuchnia): zamówienie stolika 5, danie gotowe",
         ["evening-kuchnia-1-zamowienie.png", "evening-kuchnia-2-gotowe.png"], []),
        ("plan Anny: stolik 5 gotowy (dzwonek)", ["evening-05-gotowe.png"], []),
        ("rachunek wstępny stolika 5: %s zł" % total, ["evening-06-rachunek-wstepny.png"], ["rachunki-1.txt"]),
        ("ekran gościa: paragon, %d pozycje, suma %s zł" % (len(items), total), ["evening-goscie-paragon.png"], []),
        ("rachunek stolika 5: paragon %s zł (drukarka fiskalna: %s paragon), gotówka %s, karta %s (terminal: %s)"
         % (zl(fiscal.get("last-total", "?")), fiscal.get("receipts", "?"), cash, zl(charge[1]), charge[3]),
         ["evening-07-rachunek.png", "evening-08-platnosc.png", "evening-09-stolik-wolny.png"], ["paragony.txt"]),
        ("Rachunki zamknięte: #0012 stolika 5", ["evening-10-zamkniete.png"], []),
        ("raport kelnera Z (Anna): ogółem %s zł" % figure(waiterZ, "Ogolem"), ["evening-11-raport-kelnera.png"],
         ["rachunki-2.txt"]),
        ("raport zmiany Z: ogółem %s zł, gotówka %s, karta %s" % (
            figure(shiftZ, "Ogolem"), figure(shiftZ, "Gotowka"), figure(shiftZ, "Karta")),
         ["evening-12-raport-zmiany.png"], ["rachunki-3.txt"]),
        ("stolik 1: kawa na pokój 12 (KWHotel: %d transakcja)" % len([l for l in hotel.splitlines() if l.strip()]),
         ["evening-13-pokoj.png"], ["bar-2.txt"]),
        ("dostawa (telefon 221234567, Anna Nowak): stolik 7, pizza do kuchni",
         ["evening-14-dostawa.png", "evening-15-dostawa-zamowienie.png"], ["kuchnia-2.txt"]),
        ("stolik 7: info do kuchni (%d wydruk), tara wagi %s kg, kawa bez kuchni (%d bon w barze)" % (
            1 if os.path.exists(t("kuchnia-3.txt")) else 0, scale.get("tare", "?"),
            1 if os.path.exists(t("bar-3.txt")) else 0),
         ["evening-16-info-do-kuchni.png", "evening-17-bez-kuchni.png"], ["kuchnia-3.txt"]),
        ("stolik 7: opis zamówienia DOSTAWA, przytrzymania: pizza wydana kierowcy, dodatki, wygląd przycisków",
         ["evening-18-opis.png", "evening-19-przytrzymanie.png"], []),
    ]
    missing = 0
    for number, (summary, shots, printed) in enumerate(steps, 1):
        print("%2d. %s" % (number, summary))
        for name in shots:
            path = p(name)
            if not os.path.exists(path):
                missing += 1
            print("      obraz:  %s%s" % (path, "" if os.path.exists(path) else " (brak)"))
        for name in printed:
            path = t(name)
            if not os.path.exists(path):
                missing += 1
            print("      wydruk: %s%s" % (path, "" if os.path.exists(path) else " (brak)"))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
