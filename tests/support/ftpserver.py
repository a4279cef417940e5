"""A real FTP server for the update tests: pyftpdlib on a free loopback port.

Serves one directory read-only to "anonymous" (any password) and to one user with a password.
Prints "PORT <n>" once it listens. --rate limits each data transfer to that many bytes per second.
--flood-first N greets the first N connections with a reply that never ends (1 MiB without a
line end, sent at once) instead of the server's own greeting.
"""
import argparse
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


class FloodingHandler(FTPHandler):
    floods_left = 0

    def handle(self):
        if FloodingHandler.floods_left > 0:
            FloodingHandler.floods_left -= 1
            self.push("220-" + "x" * (1 << 20))
            return
        super().handle()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", default="updater")
    parser.add_argument("--password", default="s3cret")
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--flood-first", type=int, default=0)
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(args.root, perm="elr")
    authorizer.add_user(args.user, args.password, args.root, perm="elr")

    handler = FloodingHandler
    handler.floods_left = args.flood_first
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0.2
    handler.passive_ports = None
    if args.rate > 0:
        dtp = ThrottledDTPHandler
        dtp.write_limit = args.rate
        handler.dtp_handler = dtp

    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT", server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
