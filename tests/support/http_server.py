# A test HTTP(S) server on 127.0.0.1 built on Python's http.server. It serves --dir; the first segment
# of a path chooses how: /ok/... serves files, /stall/... never answers, /hangup/... closes the
# connection without an answer, and for any file other than a
# .txt description /truncate/... announces more bytes than it sends, /slow/... sends a little then waits,
# /redirect/... redirects to --redirect-to plus the rest of the path, /moved/... to /ok/ on the same
# server. Prints "READY <port>".
import argparse, http.server, os, socket, ssl, sys, threading, time

ap = argparse.ArgumentParser()
ap.add_argument("--dir", required=True)
ap.add_argument("--cert")
ap.add_argument("--key")
ap.add_argument("--redirect-to", default="")
ap.add_argument("--log", help="a line per request: path, tab, User-Agent")
a = ap.parse_args()


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def __init__(self, *args, **kw):
        super().__init__(*args, directory=a.dir, **kw)

    def log_message(self, *args):
        pass

    def do_GET(self):
        if a.log:
            with open(a.log, "a") as f:
                f.write("%s\t%s\n" % (self.path, self.headers.get("User-Agent", "")))
        parts = self.path.split("/", 2)
        mode, rest = (parts[1], "/" + parts[2]) if len(parts) == 3 else ("ok", self.path)
        if mode == "stall":
            time.sleep(3600)
            return
        if mode == "hangup":
            self.close_connection = True
            return
        is_file = not rest.endswith(".txt")
        if mode in ("redirect", "moved") and is_file:
            self.send_response(302)
            self.send_header("Location", (a.redirect_to if mode == "redirect" else "/ok") + rest)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        path = os.path.join(a.dir, rest.lstrip("/"))
        if mode in ("truncate", "slow") and is_file and os.path.isfile(path):
            data = open(path, "rb").read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            if mode == "slow":
                time.sleep(3600)
            self.close_connection = True
            return
        self.path = rest
        super().do_GET()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Handler)
if a.cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(a.cert, a.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("READY", server.server_address[1], flush=True)
server.serve_forever()
