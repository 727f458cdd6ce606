#!/usr/bin/env python3
"""Generates the host-function slot table, the typed call wrappers and the
stand-in host's exports from the ordinal tables in hostapi/ordinals/*.def.

A table line is

    <library> <ordinal> <name> <return type> (<parameters>)     a function
    <library> <ordinal> <name> data <type>                       a data cell

Every parameter has a name; function-pointer types go through a typedef of
hostapi/types.h. A parameter list ending in "..." is variadic: the wrapper
forwards its values, and the host implements the function with a va_list in
place of the "...". Names with "::" (host class methods) become wrappers
whose "::" is written "_".

With "--lazy <base> <namespace> <name>..." after the two folders it writes
only <base>.h / <base>.cpp: slots for the named functions in the given
namespace, each bound on its first call through <namespace>::BindSlot
(which the client implements: it resolves the ordinal, stores the address
and throws when there is none), for a library that binds on first use.

Outputs (into the folder given):
  host_slots.h / host_slots.cpp      slots and wrappers, compiled into a client
  <lib>_exports.h / <lib>_exports.cpp  declarations the host implements and the
                                      exported forwarders lib_ord_<ordinal>
"""
import re
import sys
from pathlib import Path


class Entry:
    def __init__(self, lib, ordinal, name, kind, ret, params, where):
        self.lib, self.ordinal, self.name = lib, ordinal, name
        self.kind, self.ret, self.params, self.where = kind, ret, params, where

    @property
    def cname(self):
        return self.name.replace("::", "_").replace("~", "Destroy_")

    @property
    def variadic(self):
        return bool(self.params) and self.params[-1] == ("...", "")

    def fixed(self):
        return [p for p in self.params if p != ("...", "")]


def split_params(text):
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch in "(<[":
            depth += 1
        elif ch in ")>]":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return parts


def parse_param(p, where):
    if p == "...":
        return ("...", "")
    if p == "void":
        return None
    m = re.match(r"^(.*?)([A-Za-z_][A-Za-z0-9_]*)$", p)
    if not m or not m.group(1).strip():
        sys.exit(f"{where}: parameter '{p}' needs a type and a name")
    return (m.group(1).strip(), m.group(2))


def read_tables(folder):
    entries, seen, names = [], {}, {}
    for path in sorted(Path(folder).glob("*.def")):
        for no, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            where = f"{path.name}:{no}"
            m = re.match(r"^(\w+)\s+(\d+)\s+([\w:~]+)\s+data\s+(.+)$", line)
            if m:
                e = Entry(m.group(1), int(m.group(2)), m.group(3), "data", m.group(4).strip(), [], where)
            else:
                m = re.match(r"^(\w+)\s+(\d+)\s+([\w:~]+)\s+(.+?)\s*\((.*)\)\s*$", line)
                if not m:
                    sys.exit(f"{where}: cannot read '{raw}'")
                params = [parse_param(p, where) for p in split_params(m.group(5))]
                params = [p for p in params if p is not None]
                e = Entry(m.group(1), int(m.group(2)), m.group(3), "func", m.group(4), params, where)
            key = (e.lib, e.ordinal)
            if key in seen:
                sys.exit(f"{where}: ordinal {e.ordinal} of {e.lib} is also at {seen[key]}")
            seen[key] = where
            if e.cname in names:
                sys.exit(f"{where}: the name {e.name} is also at {names[e.cname]}")
            names[e.cname] = where
            entries.append(e)
    return entries


def fn_type(e):
    args = ", ".join(t for t, _ in e.fixed())
    if e.variadic:
        args = (args + ", ..." if args else "...")
    return f"{e.ret} (*)({args})"


def impl_params(e):
    ps = [f"{t} {n}" for t, n in e.fixed()]
    if e.variadic:
        ps.append("va_list args")
    return ", ".join(ps)


def wrapper_lines(e, slot_as, slot):
    """The typed wrapper of a function that calls through slot `slot`."""
    ft = fn_type(e)
    fixed = e.fixed()
    decl = ", ".join(f"{t} {n}" for t, n in fixed)
    names = ", ".join(n for _, n in fixed)
    if e.variadic:
        tdecl = (decl + ", " if decl else "") + "A... rest"
        call = (names + ", " if names else "") + "rest..."
        return [f"template <class... A> inline {e.ret} {e.cname}({tdecl}) {{",
                f"  return {slot_as}<{ft}>({slot})({call});", "}"]
    return [f"inline {e.ret} {e.cname}({decl}) {{", f"  return {slot_as}<{ft}>({slot})({names});", "}"]


def write_if_changed(path, text):
    p = Path(path)
    if p.exists() and p.read_text(encoding="utf-8") == text:
        return
    p.write_text(text, encoding="utf-8")


def gen_client(entries, out):
    h = ["// Generated by hostapi/gen_hostapi.py from hostapi/ordinals/*.def. Do not edit.",
         "#pragma once", "#include <cstdarg>", "#include \"hostapi/types.h\"", "#include \"hostapi/trace.h\"", "#include \"hostapi/register_descriptor.h\"", "",
         "namespace hostapi {",
         "struct SlotInfo { const char* library; unsigned ordinal; const char* name; };",
         f"inline constexpr int kSlotCount = {len(entries)};",
         "extern void* g_hostSlots[kSlotCount];",
         "extern const SlotInfo kSlotInfo[kSlotCount];",
         "// Throws UnboundHostFunction naming the ordinal.",
         "[[noreturn]] void ThrowUnbound(int slot);",
         "template <class F> inline F SlotAs(int slot) {",
         "  void* p = g_hostSlots[slot];",
         "  if (!p) ThrowUnbound(slot);",
         "  return reinterpret_cast<F>(p);",
         "}",
         "}  // namespace hostapi", ""]
    for i, e in enumerate(entries):
        if e.kind == "data":
            h.append(f"inline {e.ret}& {e.cname}() {{ return *hostapi::SlotAs<{e.ret}*>({i}); }}")
            continue
        h += wrapper_lines(e, "hostapi::SlotAs", i)
    c = ["// Generated by hostapi/gen_hostapi.py. Do not edit.",
         "#include \"hostapi/host_slots.h\"", "", "namespace hostapi {",
         "void* g_hostSlots[kSlotCount] = {};",
         "const SlotInfo kSlotInfo[kSlotCount] = {"]
    for e in entries:
        c.append(f"  {{\"{e.lib}\", {e.ordinal}u, \"{e.name}\"}},")
    c += ["};", "}  // namespace hostapi", ""]
    write_if_changed(Path(out) / "host_slots.h", "\n".join(h) + "\n")
    write_if_changed(Path(out) / "host_slots.cpp", "\n".join(c) + "\n")


def gen_host(entries, lib, out):
    mine = [e for e in entries if e.lib == lib]
    h = ["// Generated by hostapi/gen_hostapi.py. Do not edit.",
         "// The stand-in host implements every function declared here.",
         "#pragma once", "#include <cstdarg>", "#include \"hostapi/types.h\"", "#include \"hostapi/trace.h\"", "#include \"hostapi/register_descriptor.h\"", "",
         "extern \"C\" {"]
    for e in mine:
        if e.kind == "data":
            h.append(f"extern {e.ret} {lib}_ord_{e.ordinal};  // {e.name}")
    h += ["}", "", f"namespace {lib} __attribute__((visibility(\"default\"))) {{"]
    for e in mine:
        if e.kind == "data":
            h.append(f"inline {e.ret}& {e.cname}() {{ return {lib}_ord_{e.ordinal}; }}")
        else:
            h.append(f"{e.ret} {e.cname}({impl_params(e)});")
    h += [f"}}  // namespace {lib}", ""]
    c = ["// Generated by hostapi/gen_hostapi.py. Do not edit.",
         f"#include \"hostapi/{lib}_exports.h\"", "",
         "#define HOST_EXPORT __attribute__((visibility(\"default\")))", "", "extern \"C\" {"]
    for e in mine:
        if e.kind == "data":
            c.append(f"HOST_EXPORT {e.ret} {lib}_ord_{e.ordinal}{{}};")
            continue
        fixed = e.fixed()
        ps = ", ".join(f"{t} {n}" for t, n in fixed)
        if e.variadic:
            ps = (ps + ", ..." if ps else "...")
        names = ", ".join(n for _, n in fixed)
        c.append(f"HOST_EXPORT {e.ret} {lib}_ord_{e.ordinal}({ps}) {{")
        if e.variadic:
            if not fixed:
                sys.exit(f"{e.where}: a variadic function needs a fixed parameter")
            c.append("  va_list args;")
            c.append(f"  va_start(args, {fixed[-1][1]});")
            call = (names + ", " if names else "") + "args"
            if e.ret == "void":
                c.append(f"  {lib}::{e.cname}({call});")
                c.append("  va_end(args);")
            else:
                c.append(f"  auto r = {lib}::{e.cname}({call});")
                c.append("  va_end(args);")
                c.append("  return r;")
        else:
            ret = "" if e.ret == "void" else "return "
            c.append(f"  {ret}{lib}::{e.cname}({names});")
        c.append("}")
    c += ["}", ""]
    write_if_changed(Path(out) / f"{lib}_exports.h", "\n".join(h) + "\n")
    write_if_changed(Path(out) / f"{lib}_exports.cpp", "\n".join(c) + "\n")


def gen_lazy(entries, out, base, ns, names):
    by_name = {e.name: e for e in entries}
    chosen = []
    for n in names:
        if n not in by_name:
            sys.exit(f"--lazy: no host function {n} in the tables")
        if by_name[n].kind != "func":
            sys.exit(f"--lazy: {n} is a data cell")
        chosen.append(by_name[n])
    h = ["// Generated by hostapi/gen_hostapi.py from hostapi/ordinals/*.def. Do not edit.",
         "#pragma once", "#include <atomic>", "#include <cstdarg>", "#include \"hostapi/types.h\"", "",
         f"namespace {ns} {{",
         "struct LazySlotInfo { unsigned ordinal; const char* name; };",
         f"inline constexpr int kLazySlotCount = {len(chosen)};",
         "extern std::atomic<void*> g_lazySlots[kLazySlotCount];",
         "extern const LazySlotInfo kLazySlotInfo[kLazySlotCount];",
         "// Resolves the slot's ordinal and stores it; throws when the host lacks it.",
         "void* BindSlot(int slot);",
         "template <class F> inline F LazySlotAs(int slot) {",
         "  void* p = g_lazySlots[slot].load(std::memory_order_acquire);",
         "  if (!p) p = BindSlot(slot);",
         "  return reinterpret_cast<F>(p);",
         "}", ""]
    for i, e in enumerate(chosen):
        h += wrapper_lines(e, "LazySlotAs", i)
    h += [f"}}  // namespace {ns}", ""]
    c = ["// Generated by hostapi/gen_hostapi.py. Do not edit.",
         f"#include \"{base}.h\"", "", f"namespace {ns} {{",
         "std::atomic<void*> g_lazySlots[kLazySlotCount] = {};",
         "const LazySlotInfo kLazySlotInfo[kLazySlotCount] = {"]
    for e in chosen:
        c.append(f"  {{{e.ordinal}u, \"{e.name}\"}},")
    c += ["};", f"}}  // namespace {ns}", ""]
    write_if_changed(Path(out) / f"{base}.h", "\n".join(h) + "\n")
    write_if_changed(Path(out) / f"{base}.cpp", "\n".join(c) + "\n")


def main():
    tables, out = sys.argv[1], sys.argv[2]
    Path(out).mkdir(parents=True, exist_ok=True)
    entries = read_tables(tables)
    if len(sys.argv) > 3 and sys.argv[3] == "--lazy":
        if len(sys.argv) < 7:
            sys.exit("--lazy needs a base name, a namespace and at least one function")
        gen_lazy(entries, out, sys.argv[4], sys.argv[5], sys.argv[6:])
        return
    gen_client(entries, out)
    for lib in sorted({e.lib for e in entries}):
        gen_host(entries, lib, out)


if __name__ == "__main__":
    main()
