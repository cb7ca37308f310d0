#!/usr/bin/env python3
"""Prints, for every photographed window, its client size and control
rectangles three ways: as the transcript gives them, as the layout table
gives them, and as the real window shows them. Exits 1 on any difference.

usage: screenshots_compare.py LAYOUTS RUN_DIR...

A RUN_DIR holds manifest.txt ("<step> <lang>/<png> <Form>" lines), the
program's transcript.txt and the ready-<step>.txt files the program wrote
(client and control rectangles as the Form holds them and as the windows
show them). Layout widths or heights of 0 are computed (auto-size); docked
controls are held against the table only at the table's client size. A check
list shows whole items only, so its window may be shorter than its rectangle
by less than one item. When a form is shown more than once in a run, its first
show in the transcript is the one compared.
"""
import re
import sys


def parse_layouts(path):
    forms, form, control = {}, None, None
    for raw in open(path, encoding="utf-8"):
        line = raw.rstrip()
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        words = line.split()
        if line.startswith("form "):
            form = {"client": None, "controls": {}, "order": []}
            forms[words[1]] = form
            control = None
        elif line.startswith("control "):
            name, kind = words[1], words[2]
            control = {"kind": kind, "rect": tuple(int(v) for v in words[3:7]), "dock": None, "itemheight": 13}
            form["controls"][name] = control
            form["order"].append(name)
        elif form is not None and words[0] == "client" and control is None:
            form["client"] = (int(words[1]), int(words[2]))
        elif control is not None and words[0] == "dock":
            control["dock"] = words[1]
        elif control is not None and words[0] == "itemheight":
            control["itemheight"] = int(words[1])
    return forms


RECT = re.compile(r"(-?\d+),(-?\d+),(\d+)x(\d+)")


def rect(text):
    m = RECT.fullmatch(text)
    return tuple(int(v) for v in m.groups()) if m else None


def fmt(r):
    return "%d,%d,%dx%d" % r if r else "-"


def parse_transcript(path):
    """First window block of each form: (client, {control: rect})."""
    shows = {}
    current = None
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        m = re.match(r'window (\S+) ".*" (\d+)x(\d+)$', line)
        if m:
            name = m.group(1)
            current = None
            if name not in shows:
                current = {"client": (int(m.group(2)), int(m.group(3))), "controls": {}}
                shows[name] = current
            continue
        m = re.match(r"  control (\S+) \S+ (\S+) ", line)
        if m and current is not None:
            current["controls"][m.group(1)] = rect(m.group(2))
        elif not line.startswith("  "):
            current = None
    return shows


def parse_ready(path):
    info = {"controls": [], "caption": ""}
    for line in open(path, encoding="utf-8"):
        words = line.rstrip("\n").split(" ")
        if words[0] == "form":
            info["form"] = words[1]
        elif words[0] == "caption":
            info["caption"] = " ".join(words[1:])
        elif words[0] == "client":
            w, h = words[1].split("x")
            rw, rh = words[3].split("x")
            info["client"] = (int(w), int(h))
            info["real_client"] = (int(rw), int(rh))
        elif words[0] == "control":
            hidden = "hidden" in words
            real = words[-1]
            info["controls"].append({
                "name": words[1], "kind": words[2], "rect": rect(words[3]), "hidden": hidden,
                "real": None if real == "painted" else rect(real)})
    return info


def main():
    layouts = parse_layouts(sys.argv[1])
    failures = 0
    for run in sys.argv[2:]:
        shows = parse_transcript(run + "/transcript.txt")
        for entry in open(run + "/manifest.txt", encoding="utf-8"):
            step, png, form_name = entry.split()
            ready = parse_ready("%s/ready-%s.txt" % (run, step))
            layout = layouts.get(form_name)
            show = shows.get(form_name)
            print("%s: %s \"%s\"" % (png, form_name, ready["caption"]))
            # A message box has no window line in the transcript: the form's
            # own rectangles stand in.
            source = show if show is not None else {"client": ready["client"],
                                                     "controls": {c["name"]: c["rect"] for c in ready["controls"]}}
            source_name = "transcript" if show is not None else "form"
            print("  %-14s %-16s %-16s %-16s" % ("", source_name, "layout table", "window"))

            def line(what, ours, table, real, ok):
                nonlocal failures
                if not ok:
                    failures += 1
                print("  %-14s %-16s %-16s %-16s %s" % (what, ours, table, real, "ok" if ok else "DIFFERENT"))

            client = source["client"]
            table_client = layout["client"] if layout else None
            ok = (table_client is None or table_client == client) and ready["real_client"] == ready["client"] == client
            line("client", "%dx%d" % client, "%dx%d" % table_client if table_client else "(computed)",
                 "%dx%d" % ready["real_client"], ok)
            for c in ready["controls"]:
                if c["hidden"]:
                    continue
                ours = source["controls"].get(c["name"], c["rect"])
                ok = ours == c["rect"] if source_name == "transcript" else True
                table_text = "(computed)"
                if layout and c["name"] in layout["controls"]:
                    t = layout["controls"][c["name"]]
                    tl, tt, tw, th = t["rect"]
                    if t["dock"] and table_client != client:
                        table_text = "docked"
                    else:
                        table_text = "%d,%d,%s" % (tl, tt, "%dx%d" % (tw, th) if tw and th else "auto-size")
                        ok = ok and ours[0] == tl and ours[1] == tt and (tw == 0 or ours[2] == tw) and (
                            th == 0 or ours[3] == th)
                elif layout:
                    table_text = "(not in table)"
                    ok = False
                if c["real"] is None:
                    real_text = "painted"
                else:
                    real_text = fmt(c["real"])
                    r = c["real"]
                    if c["kind"] == "checklist":
                        item = layout["controls"][c["name"]]["itemheight"] if layout and c["name"] in layout["controls"] else 13
                        ok = ok and r[:3] == ours[:3] and 0 <= ours[3] - r[3] < item
                    else:
                        ok = ok and r == ours
                line(c["name"], fmt(ours), table_text, real_text, ok)
    if failures:
        print("kv screenshots: %d difference(s)" % failures)
        return 1
    print("kv screenshots: every window matches its table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
