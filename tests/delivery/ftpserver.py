"""A small FTP server for the publication tests, on 127.0.0.1 only.

Usage: ftpserver.py ROOT USER PASSWORD MODE
MODE "normal" serves; "drop" cuts the connection once part of an upload has arrived.
Prints the port it listens on, then serves until killed.
"""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

root, user, password, mode = sys.argv[1:5]


class DroppingDTP(DTPHandler):
    def handle_read(self):
        super().handle_read()
        if self.tot_bytes_received > 4096:
            channel = self.cmd_channel
            self.close()
            if channel is not None:
                channel.close()

    handle_read_event = handle_read


authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
handler = FTPHandler
handler.authorizer = authorizer
handler.passive_ports = None
handler.auth_failed_timeout = 0.1  # answer a refused login at once
if mode == "drop":
    handler.dtp_handler = DroppingDTP
server = FTPServer(("127.0.0.1", 0), handler)
print(server.address[1], flush=True)
server.serve_forever(timeout=0.2)
