#!/usr/bin/env python3
"""Serves the browser build (build/web) on 127.0.0.1: the right types, gzip copies where the browser takes
them, no caching, and an optional time bound (--seconds) so a test's server always ends."""
import argparse
import functools
import http.server
import os
import sys
import threading

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
         ".html": "text/html; charset=utf-8", ".txt": "text/plain; charset=utf-8",
         ".bundle": "application/octet-stream", ".json": "application/json"}


class Handler(http.server.SimpleHTTPRequestHandler):
    def guess_type(self, path):
        return TYPES.get(os.path.splitext(path)[1], super().guess_type(path))

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def send_head(self):
        # A precompressed copy (made by the build) goes out when the browser accepts gzip.
        path = self.translate_path(self.path)
        if "gzip" in self.headers.get("Accept-Encoding", "") and os.path.isfile(path + ".gz"):
            try:
                f = open(path + ".gz", "rb")
            except OSError:
                return super().send_head()
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
            self.end_headers()
            return f
        return super().send_head()

    def log_message(self, fmt, *args):
        if os.environ.get("NB_SERVE_LOG"):
            super().log_message(fmt, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("folder")
    parser.add_argument("port", nargs="?", type=int, default=8080)
    parser.add_argument("--bind", default="127.0.0.1",
                        help="the address to listen on (default this machine only; 0.0.0.0 for the network)")
    parser.add_argument("--seconds", type=float, default=0, help="stop after this long (0: run until stopped)")
    a = parser.parse_args()
    handler = functools.partial(Handler, directory=a.folder)
    server = http.server.ThreadingHTTPServer((a.bind, a.port), handler)
    print(f"serving {a.folder} on http://{a.bind}:{server.server_address[1]}/", flush=True)
    if a.seconds > 0:
        threading.Timer(a.seconds, server.shutdown).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
