#!/usr/bin/env python3
"""Rewrites quoted includes of library headers to their folder form ("Link/Protocol.h").

Run from the project root after moving headers between folders. Only headers of the library folders
below are rewritten; a header is found by its file name, which is unique across them.
"""
import os, re, sys

ROOTS = {  # source folder -> include prefix
    "Common/Lib": "",
    "Devices": "",
    "Application/core": "Application/core/",
    "Simulator": "Simulator/",
}
SCAN = ["Common", "Devices", "Application", "Simulator", "tests", "bench", "TeskKova", "Teskapp", "Pages", "Widgets"]

def header_map():
    found = {}
    for root, prefix in ROOTS.items():
        if not os.path.isdir(root):
            continue
        for d, _, files in os.walk(root):
            for f in files:
                if f.endswith(".h"):
                    rel = os.path.relpath(os.path.join(d, f), root)
                    if root != "Simulator" and root != "Application/core" and os.sep not in rel:
                        sys.exit(f"{root}/{rel}: a library header must live in a sub-folder")
                    path = prefix + rel if prefix else rel
                    if f in found and found[f] != path:
                        sys.exit(f"header name {f} is not unique: {found[f]} and {path}")
                    found[f] = path
    return found

def main():
    headers = header_map()
    pat = re.compile(r'^(\s*#\s*include\s+")([^"]+)(")', re.M)
    changed = 0
    for top in SCAN:
        for d, _, files in os.walk(top):
            if "/build" in d:
                continue
            for f in files:
                if not f.endswith((".h", ".cpp", ".hpp")):
                    continue
                p = os.path.join(d, f)
                text = open(p, encoding="utf-8").read()
                def repl(m):
                    name = os.path.basename(m.group(2))
                    new = headers.get(name)
                    return m.group(1) + (new or m.group(2)) + m.group(3)
                out = pat.sub(repl, text)
                # Two spellings of one header become the same line: keep the first.
                seen, kept = set(), []
                for line in out.split("\n"):
                    if line.lstrip().startswith("#include \""):
                        if line in seen:
                            continue
                        seen.add(line)
                    kept.append(line)
                out = "\n".join(kept)
                if out != text:
                    open(p, "w", encoding="utf-8").write(out)
                    changed += 1
    print(f"rewrote includes in {changed} files")

main()
