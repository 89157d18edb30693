#!/usr/bin/python3
"""Names a built page by its content and makes it ready to host: writes index.html and
sw.js from their templates with the build's name (the first 12 hex digits of a SHA-256
over every file the page loads) and the list of files to keep offline, and beside each
file that compresses a gzip copy (FILE.gz) for a host to send as is.

    package_page.py TEMPLATES_DIR PAGE_DIR

Run by the build after every change of the page's files; run again on a folder whose
files changed, it names the new build."""

import gzip
import hashlib
import json
import os
import sys

# The page's files, by how they end; index.html and sw.js are written here.
PAGE_FILES = (".html", ".js", ".wasm", ".css", ".webmanifest", ".png", ".SC1", ".SC2", ".bsv")
# Asked for by a fixed name (by the browser, the manifest), not by the build's name.
FIXED_NAMES = ("index.html", "manifest.webmanifest")
COMPRESSED = (".html", ".js", ".wasm", ".css", ".webmanifest", ".SC1", ".SC2", ".bsv")


def main():
    templates, folder = sys.argv[1:3]
    files = sorted(f for f in os.listdir(folder)
                   if f.endswith(PAGE_FILES) and f not in ("index.html", "sw.js")
                   and os.path.isfile(os.path.join(folder, f)))
    digest = hashlib.sha256()
    read = lambda path: open(path, "rb").read()  # noqa: E731
    for name in files:
        digest.update(b"%s %d\n" % (name.encode(), os.path.getsize(os.path.join(folder, name))))
        digest.update(read(os.path.join(folder, name)))
    for template in ("index.html", "sw.js"):
        digest.update(read(os.path.join(templates, template)))
    build = digest.hexdigest()[:12]

    kept = ["./"] + [f if f in FIXED_NAMES or f.endswith(".png") else "%s?v=%s" % (f, build)
                     for f in files]
    page = read(os.path.join(templates, "index.html")).decode().replace("@BUILD@", build)
    worker = read(os.path.join(templates, "sw.js")).decode()
    worker = worker.replace("@BUILD@", build).replace("@FILES@", json.dumps(kept))
    for name, text in (("index.html", page), ("sw.js", worker)):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)

    for name in files + ["index.html", "sw.js"]:
        path = os.path.join(folder, name)
        if not name.endswith(COMPRESSED):
            continue
        data = read(path)
        packed = gzip.compress(data, 9, mtime=0)
        if len(packed) < len(data):
            with open(path + ".gz", "wb") as f:
                f.write(packed)
        elif os.path.exists(path + ".gz"):
            os.remove(path + ".gz")
    print(build)


if __name__ == "__main__":
    main()
