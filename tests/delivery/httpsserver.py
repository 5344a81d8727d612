"""An HTTPS server for the publication tests, on 127.0.0.1 only.

Usage: httpsserver.py ROOT CERT KEY
Serves ROOT by GET, takes PUT and WebDAV's MOVE (Destination, Overwrite) under it.
Prints the port it listens on, then serves until killed.
"""
import http.server
import os
import ssl
import sys
import urllib.parse

root, cert, key = sys.argv[1:4]


def local(path):
    path = urllib.parse.unquote(urllib.parse.urlsplit(path).path)
    full = os.path.realpath(os.path.join(root, path.lstrip("/")))
    if not full.startswith(os.path.realpath(root) + os.sep):
        raise ValueError(path)
    return full


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def log_message(self, *args):
        pass

    def do_PUT(self):
        target = local(self.path)
        if not os.path.isdir(os.path.dirname(target)):
            self.send_error(409)
            return
        length = int(self.headers.get("Content-Length", 0))
        with open(target, "wb") as f:
            f.write(self.rfile.read(length))
        self.send_response(201)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_MOVE(self):
        source = local(self.path)
        target = local(self.headers["Destination"])
        os.replace(source, target)
        self.send_response(204)
        self.end_headers()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
