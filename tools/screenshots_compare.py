#!/usr/bin/env python3
"""Prints, for every photographed window, its client size and control
rectangles three ways: as the transcript gives them, as the layout table
gives them, and as the real window shows them. Exits 1 on any difference.

usage: screenshots_compare.py LAYOUTS RUN_DIR...

A RUN_DIR holds manifest.txt ("<step> <lang>/<png> <Form>[,<Form>...]"
lines: the window in front, then the forms photographed behind it), the
program's transcript.txt and the ready-<step>.txt files the program wrote
(client and control rectangles as the Form holds them and as the windows
show them, for the window in front and each visible form behind it). Layout widths or heights of 0 are computed (auto-size); docked
controls are held against the table only at the table's client size. A check
list shows whole items only, so its window may be shorter than its rectangle
by less than one item. When a form is shown more than once in a run, its first
show in the transcript is the one compared.

Where the program itself computes a size or place from the table's values,
the rule is checked instead of the table's number: the main window's
destination field starts 20 pixels after its prompt and ends at 570; the
progress window takes the main window's outer width and sits directly below
it, its bar at left 5 and 10 pixels narrower; the environment dialog's client
height is its button panel, its prompt and 185 pixels for the list.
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
            control = {"kind": kind, "rect": tuple(int(v) for v in words[3:7]), "dock": None, "itemheight": 13,
                       "autosize": False}
            form["controls"][name] = control
            form["order"].append(name)
        elif form is not None and words[0] == "client" and control is None:
            form["client"] = (int(words[1]), int(words[2]))
        elif control is not None and words[0] == "dock":
            control["dock"] = words[1]
        elif control is not None and words[0] == "autosize":
            control["autosize"] = True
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
    """{form name: its block}; the window in front first."""
    blocks = {}
    info = None
    for line in open(path, encoding="utf-8"):
        words = line.rstrip("\n").split(" ")
        if words[0] == "behind":
            continue
        if words[0] == "form":
            info = {"controls": [], "caption": "", "form": words[1], "window": None}
            blocks[words[1]] = info
        elif words[0] == "window":
            info["window"] = rect(words[1])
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
    return blocks


def computed_rules(form_name, blocks, ours):
    """The program's own rules for values it computes from the table's:
    {what: (expected text, ok)}; `ours` are the form's rectangles."""
    rules = {}
    if form_name == "TInstF1" and "Edit1" in ours and "Label5" in ours:
        label, edit = ours["Label5"], ours["Edit1"]
        left = label[0] + label[2] + 20
        rules["Edit1"] = ("%d..570,165,h22" % left,
                          edit[0] == left and edit[0] + edit[2] == 570 and edit[1] == 165 and edit[3] == 22)
    if form_name == "TInstF3" and "TInstF1" in blocks and blocks["TInstF1"]["window"]:
        main = blocks["TInstF1"]["window"]
        client = blocks["TInstF3"]["client"]
        window = blocks["TInstF3"]["window"]
        rules["client"] = ("%dx65" % main[2], client == (main[2], 65))
        rules["window"] = ("%d,%d below" % (main[0], main[1] + main[3]),
                           window is not None and window[:2] == (main[0], main[1] + main[3]))
        bar = ours.get("ProgressBar1")
        rules["ProgressBar1"] = ("5,37,%dx16" % (main[2] - 10), bar == (5, 37, main[2] - 10, 16))
    if form_name == "TInstF4" and "StaticText1" in ours and "Panel1" in ours:
        client = blocks["TInstF4"]["client"]
        height = ours["Panel1"][3] + ours["StaticText1"][3] + 185
        rules["client"] = ("359x%d" % height, client == (359, height))
    return rules


def main():
    layouts = parse_layouts(sys.argv[1])
    failures = 0
    for run in sys.argv[2:]:
        shows = parse_transcript(run + "/transcript.txt")
        for entry in open(run + "/manifest.txt", encoding="utf-8"):
            step, png, form_names = entry.split()
            blocks = parse_ready("%s/ready-%s.txt" % (run, step))
            for position, form_name in enumerate(form_names.split(",")):
                failures += compare(png, form_name, position > 0, blocks, layouts.get(form_name),
                                    shows.get(form_name))
    if failures:
        print("kv screenshots: %d difference(s)" % failures)
        return 1
    print("kv screenshots: every window matches its table")
    return 0


def compare(png, form_name, behind, blocks, layout, show):
    failures = 0
    ready = blocks.get(form_name)
    if ready is None:
        print("%s: %s does not show" % (png, form_name))
        return 1
    print("%s: %s%s \"%s\"" % (png, form_name, " (behind)" if behind else "", ready["caption"]))
    # A message box has no window line in the transcript: the form's own
    # rectangles stand in.
    source = show if show is not None else {"client": ready["client"],
                                             "controls": {c["name"]: c["rect"] for c in ready["controls"]}}
    source_name = "transcript" if show is not None else "form"
    ours_all = {c["name"]: source["controls"].get(c["name"], c["rect"]) for c in ready["controls"]}
    rules = computed_rules(form_name, blocks, ours_all)
    print("  %-14s %-16s %-16s %-16s" % ("", source_name, "layout table", "window"))

    def line(what, ours, table, real, ok):
        nonlocal failures
        if not ok:
            failures += 1
        print("  %-14s %-16s %-16s %-16s %s" % (what, ours, table, real, "ok" if ok else "DIFFERENT"))

    client = source["client"]
    table_client = layout["client"] if layout else None
    ok = ready["real_client"] == ready["client"] == client
    table_text = "%dx%d" % table_client if table_client else "(computed)"
    if "client" in rules:
        table_text, rule_ok = rules["client"]
        table_text = "=" + table_text
        ok = ok and rule_ok
    else:
        ok = ok and (table_client is None or table_client == client)
    line("client", "%dx%d" % client, table_text, "%dx%d" % ready["real_client"], ok)
    if "window" in rules:
        text, rule_ok = rules["window"]
        line("window", fmt(ready["window"]), "=" + text, fmt(ready["window"]), rule_ok)
    for c in ready["controls"]:
        if c["hidden"]:
            continue
        ours = ours_all[c["name"]]
        t = layout["controls"].get(c["name"]) if layout else None
        auto = t is not None and (t["autosize"] or t["rect"][2] == 0 or t["rect"][3] == 0)
        if source_name != "transcript":
            ok = True
        elif auto:
            ok = ours[:2] == c["rect"][:2]
        else:
            ok = ours == c["rect"]
        table_text = "(computed)"
        if c["name"] in rules:
            text, rule_ok = rules[c["name"]]
            table_text = "=" + text
            ok = ok and rule_ok
        elif layout and c["name"] in layout["controls"]:
            t = layout["controls"][c["name"]]
            tl, tt, tw, th = t["rect"]
            if t["dock"] and table_client != client:
                table_text = "docked"
            else:
                table_text = "%d,%d,%s" % (tl, tt, "auto-size" if auto else "%dx%d" % (tw, th))
                ok = ok and ours[0] == tl and ours[1] == tt and (auto or (ours[2] == tw and ours[3] == th))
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
    return failures


if __name__ == "__main__":
    sys.exit(main())
