#!/usr/bin/python3
"""Serves a built page as a static host would: the gzip copy (FILE.gz, written by the
build) to a browser that accepts gzip, and cache lifetimes by file. The page, its
service worker and its manifest are checked on every load (no-cache); the files asked
for by the build's name (?v=...) never change under that name and are kept for a
year; the icons, asked for by a fixed name, for a day.

    static_host.py FOLDER [PORT]          (127.0.0.1, default port 8765)"""

import functools
import http.server
import os
import sys
import urllib.parse

CHECKED = ("index.html", "sw.js", "manifest.webmanifest")
TYPES = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
         ".js": "text/javascript", ".SC1": "application/octet-stream",
         ".SC2": "application/octet-stream", ".bsv": "application/octet-stream"}


def cache_control(name, query):
    if name in CHECKED or not name:
        return "no-cache"
    if query.startswith("v="):
        return "public, max-age=31536000, immutable"
    return "public, max-age=86400"


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def send_head(self):
        url = urllib.parse.urlsplit(self.path)
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        self.packed = (os.path.isfile(path) and os.path.isfile(path + ".gz")
                       and "gzip" in self.headers.get("Accept-Encoding", ""))
        self.cache = cache_control(os.path.basename(path), url.query)
        if not self.packed:
            return super().send_head()
        # The copy, with the type and the freshness of the file it was made from.
        try:
            f = open(path + ".gz", "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        stat = os.fstat(f.fileno())
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(stat.st_size))
        self.send_header("Last-Modified", self.date_time_string(int(os.stat(path).st_mtime)))
        self.end_headers()
        return f

    def end_headers(self):
        if getattr(self, "cache", None):
            self.send_header("Cache-Control", self.cache)
            self.send_header("Vary", "Accept-Encoding")
            if self.packed:
                self.send_header("Content-Encoding", "gzip")
            self.cache = None
        super().end_headers()

    def log_message(self, *args):
        if not getattr(self.server, "quiet", False):
            super().log_message(*args)


class PageServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that goes elsewhere drops the requests it no longer needs.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def server(folder, port=0, quiet=False):
    """A threading server for `folder` on 127.0.0.1 (port 0: a free one)."""
    handler = functools.partial(PageHandler, directory=folder)
    httpd = PageServer(("127.0.0.1", port), handler)
    httpd.quiet = quiet
    return httpd


if __name__ == "__main__":
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8765
    with server(folder, port) as httpd:
        print("QUIMBLE in the browser: http://127.0.0.1:%d/  (Ctrl+C stops it)" % port)
        try:
            httpd.serve_forever()
        except KeyboardInterrupt:
            pass
