#!/usr/bin/env python3
"""The client's own texts, found where they are written.

    extract-texts.py --pot po/velmo.pot              # the template translators start from
    extract-texts.py --page-table page_texts.hpp     # the texts of the built-in pages, for the client
    extract-texts.py --check po/de.po po/fr.po       # every text translated, with the same placeholders

C++ texts are marked N_("...") or NP_("singular", "plural"); the pages' scripts call
_("...") and _n("singular", "plural", n); the pages' static texts are the elements marked
data-l10n (their text; data-l10n="html": their markup) and the aria-label of the elements
marked data-l10n-label. Texts are written in English and are the catalogue's keys.
"""

import argparse
import html
import html.parser
import pathlib
import re
import subprocess
import sys
import tempfile

SOURCE = pathlib.Path(__file__).resolve().parents[1]
HEADER = """# The Velmo desktop client's own texts.
# This file is distributed under the same license as the velmo package.
#
#, fuzzy
msgid ""
msgstr ""
"Project-Id-Version: velmo\\n"
"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n"
"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n"
"Language-Team: LANGUAGE <LL@li.org>\\n"
"Language: \\n"
"MIME-Version: 1.0\\n"
"Content-Type: text/plain; charset=UTF-8\\n"
"Content-Transfer-Encoding: 8bit\\n"
"Plural-Forms: nplurals=INTEGER; plural=EXPRESSION;\\n"
"""
PLACEHOLDER = re.compile(r"\{\}|%s|%d|%[YmdHM]")


def product_name():
    found = re.search(r'set\(VELMO_PRODUCT_NAME "([^"]+)"\)', (SOURCE / "CMakeLists.txt").read_text())
    return found.group(1)


def normalised(text):
    return re.sub(r"\s+", " ", text).strip()


class MarkedElements(html.parser.HTMLParser):
    """The marked elements of a page: (text, line) for each, as the page's script reads it."""

    def __init__(self, source):
        super().__init__(convert_charrefs=True)
        self.source = source
        self.lines = [0]
        for line in source.splitlines(keepends=True):
            self.lines.append(self.lines[-1] + len(line))
        self.open = []  # [tag, depth, start offset of the content, markup?, line]
        self.found = []
        self.feed(source)

    def position(self):
        line, column = self.getpos()
        return self.lines[line - 1] + column

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for element in self.open:
            if element[0] == tag:
                element[1] += 1
        if "data-l10n-label" in attrs and attrs.get("aria-label"):
            self.found.append((attrs["aria-label"], self.getpos()[0]))
        if "data-l10n" in attrs:
            content = self.position() + len(self.get_starttag_text())
            self.open.append([tag, 0, content, attrs["data-l10n"] == "html", self.getpos()[0]])

    def handle_endtag(self, tag):
        for element in reversed(self.open):
            if element[0] != tag:
                continue
            if element[1] > 0:
                element[1] -= 1
                return
            self.open.remove(element)
            inner = self.source[element[2]:self.position()]
            self.found.append((normalised(inner if element[3] else html.unescape(inner)), element[4]))
            return


def html_texts(path):
    """[(text, line)] of one built-in page's marked elements."""
    return MarkedElements(path.read_text().replace("@VELMO_PRODUCT_NAME@", product_name())).found


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def xgettext(files, language, keywords):
    with tempfile.NamedTemporaryFile(suffix=".pot") as out:
        subprocess.run(["xgettext", f"--language={language}", "--from-code=UTF-8", "--add-comments",
                        "--sort-by-file", "--no-wrap", "-o", out.name, *[f"--keyword={k}" for k in keywords],
                        *[str(f.relative_to(SOURCE)) for f in files]], check=True, cwd=SOURCE)
        return pathlib.Path(out.name).read_text() if pathlib.Path(out.name).exists() else ""


def read_po(text):
    """[{msgid, plural, msgstr: [..], refs, flags, comments}] of a .po text, header left out."""
    entries, entry, field = [], None, None

    def finish():
        if entry is not None and entry.get("msgid") != "":
            entries.append(entry)

    for line in text.splitlines() + [""]:
        if not line.strip():
            finish()
            entry, field = None, None
            continue
        if entry is None:
            entry = {"msgid": None, "plural": None, "msgstr": {}, "refs": [], "flags": [], "comments": []}
        if line.startswith("#:"):
            entry["refs"] += line[2:].split()
        elif line.startswith("#,"):
            entry["flags"] += [flag.strip() for flag in line[2:].split(",")]
        elif line.startswith("#.") or line.startswith("# "):
            entry["comments"].append(line)
        elif line.startswith("#"):
            continue
        else:
            keyword, _, rest = line.partition(" ")
            if line.startswith('"'):
                value = eval_string(line)
                if field[0] == "msgstr":
                    entry["msgstr"][field[1]] += value
                else:
                    entry[field[0]] += value
                continue
            value = eval_string(rest)
            if keyword == "msgid":
                entry["msgid"], field = value, ("msgid",)
            elif keyword == "msgid_plural":
                entry["plural"], field = value, ("plural",)
            elif keyword.startswith("msgstr"):
                index = int(keyword[7:-1]) if "[" in keyword else 0
                entry["msgstr"][index], field = value, ("msgstr", index)
    finish()
    return entries


def eval_string(literal):
    literal = literal.strip()
    assert literal.startswith('"') and literal.endswith('"'), literal
    return literal[1:-1].encode("latin-1", "backslashreplace").decode("unicode_escape").encode(
        "latin-1").decode("utf-8") if "\\" in literal else literal[1:-1]


def page_files():
    ui = SOURCE / "ui"
    return sorted(ui.glob("*.js")), sorted(ui.glob("*.html"))


def page_entries():
    """The built-in pages' texts: [(msgid, plural or None, refs)]."""
    scripts, pages = page_files()
    entries = [(e["msgid"], e["plural"], e["refs"])
               for e in read_po(xgettext(scripts, "JavaScript", ["_", "_n:1,2"]))]
    for page in pages:
        for text, line in html_texts(page):
            entries.append((text, None, [f"{page.relative_to(SOURCE)}:{line}"]))
    return entries


def template():
    code = sorted(p for p in (SOURCE / "src").rglob("*.[ch]pp") if "helper" not in p.parts)
    cpp = xgettext(code, "C++", ["N_", "NP_:1,2"])
    merged = {}
    order = []
    for e in read_po(cpp):
        key = (e["msgid"], e["plural"])
        if key not in merged:
            merged[key] = {"refs": [], "flags": set(), "comments": []}
            order.append(key)
        merged[key]["refs"] += e["refs"]
        merged[key]["flags"].update(f for f in e["flags"] if f)
        merged[key]["comments"] += e["comments"]
    for msgid, plural, refs in page_entries():
        key = (msgid, plural)
        if key not in merged:
            merged[key] = {"refs": [], "flags": set(), "comments": []}
            order.append(key)
        merged[key]["refs"] += refs
    out = [HEADER]
    for key in order:
        entry = merged[key]
        lines = [c for c in entry["comments"] if c.startswith("#.")]
        lines.append("#: " + " ".join(entry["refs"]))
        if entry["flags"]:
            lines.append("#, " + ", ".join(sorted(entry["flags"])))
        lines.append("msgid " + quoted(key[0]))
        if key[1] is None:
            lines.append('msgstr ""')
        else:
            lines += ["msgid_plural " + quoted(key[1]), 'msgstr[0] ""', 'msgstr[1] ""']
        out.append("\n".join(lines) + "\n")
    return "\n".join(out)


def page_table():
    seen, rows = set(), []
    for msgid, plural, _ in page_entries():
        if (msgid, plural) in seen:
            continue
        seen.add((msgid, plural))
        rows.append(f"    PageText{{{quoted(msgid)}, {quoted(plural or '')}}},")
    return ("#pragma once\n\n// Generated by po/extract-texts.py from the built-in pages: the texts they take from the\n"
            "// catalogue (catalogue.js).\n\n#include <array>\n#include <string_view>\n\nnamespace velmo {\n\n"
            "struct PageText {\n    std::string_view singular;\n    std::string_view plural;  // empty: no number\n};\n\n"
            f"inline constexpr std::array<PageText, {len(rows)}> PAGE_TEXTS{{{{\n" + "\n".join(rows) + "\n}};\n\n"
            "}  // namespace velmo\n")


def placeholders(text):
    return sorted(PLACEHOLDER.findall(text))


def check(po_files):
    """Problems: texts of the code without a translation, placeholders that differ."""
    wanted = {(e["msgid"], e["plural"]) for e in read_po(template())}
    problems = []
    for po in po_files:
        entries = {(e["msgid"], e["plural"]): e for e in read_po(pathlib.Path(po).read_text())
                   if "fuzzy" not in e["flags"]}
        for msgid, plural in sorted(wanted, key=str):
            entry = entries.get((msgid, plural))
            if entry is None or not all(entry["msgstr"].values()):
                problems.append(f"{po}: no translation of {msgid!r}")
                continue
            for form in entry["msgstr"].values():
                if placeholders(form) != placeholders(msgid if plural is None else plural):
                    problems.append(f"{po}: the placeholders of {form!r} differ from {msgid!r}")
        for key in sorted(set(entries) - wanted, key=str):
            problems.append(f"{po}: {key[0]!r} is no longer in the code")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pot")
    parser.add_argument("--page-table")
    parser.add_argument("--check", nargs="+")
    args = parser.parse_args()
    if args.pot:
        pathlib.Path(args.pot).write_text(template())
    if args.page_table:
        pathlib.Path(args.page_table).write_text(page_table())
    if args.check:
        problems = check(args.check)
        for problem in problems:
            print(problem)
        return 1 if problems else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
