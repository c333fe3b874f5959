#!/usr/bin/env python3
"""The manual pages against the programs they describe.

Every option that `kotonami-cli --help` lists must be in the filter's page,
in English and in Japanese; the options are read from the real --help
output, so a new option fails here until both pages document it. Every page
must also render without a warning from groff, run as lintian runs it.

usage: man_pages_test.py KOTONAMI_CLI MAN_FOLDER
"""
import os
import re
import subprocess
import sys
from pathlib import Path

# An option as --help and the rendered page spell it: -x, --max-input.
OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z0-9][A-Za-z0-9-]*)")
# groff cannot justify lines of Japanese text without spaces; lintian ignores
# these warnings for Japanese pages, and so does this test.
LAYOUT_WARNING = re.compile(r"warning \[.*\]: (cannot adjust|can't break) line")

failures = []


def help_options(help_text):
    """The options of an option list: the lines that start with "-", up to the
    gap before their description."""
    options = set()
    for line in help_text.splitlines():
        entry = line.lstrip()
        if entry.startswith("-"):
            options.update(OPTION.findall(re.split(r"\s{2,}", entry, maxsplit=1)[0]))
    return options


def page_options(page):
    """The options a page's source names, with roff's escapes taken out."""
    text = page.read_text(encoding="utf-8")
    text = re.sub(r"\\f(\[[A-Z]*\]|[BIRP])|\\c", "", text).replace("\\-", "-")
    return set(OPTION.findall(text))


def check_options(cli, pages):
    result = subprocess.run([cli, "--help"], capture_output=True, text=True, check=True)
    listed = help_options(result.stdout)
    # If the help's layout is no longer understood, say so rather than pass.
    if not {"--help", "--version"} <= listed:
        failures.append("no option list found in --help:\n" + result.stdout)
        return
    for page in pages:
        missing = sorted(listed - page_options(page))
        if missing:
            failures.append(f"{page}: options of --help missing: {' '.join(missing)}")


def check_renders(page, japanese):
    environment = {"PATH": os.environ["PATH"], "LC_ALL": "C.UTF-8", "MANWIDTH": "80"}
    result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", str(page)],
                            capture_output=True, text=True, env=environment)
    warnings = [line for line in result.stderr.splitlines()
                if line.strip() and not (japanese and LAYOUT_WARNING.search(line))]
    if result.returncode != 0 or warnings:
        failures.append(f"{page}: groff says:\n  " + "\n  ".join(warnings))


def main():
    cli, folder = sys.argv[1], Path(sys.argv[2])
    check_options(cli, [folder / "kotonami-cli.1", folder / "ja" / "kotonami-cli.1"])
    pages = sorted(folder.glob("*.1")) + sorted(folder.glob("ja/*.1"))
    for page in pages:
        check_renders(page, japanese=page.parent.name == "ja")
    for failure in failures:
        print("FAIL: " + failure)
    print(f"{len(pages)} pages checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
