"""A real FTP server for the update tests: pyftpdlib on a free loopback port.

Serves one directory read-only to "anonymous" (any password) and to one user with a password.
Prints "PORT <n>" once it listens. --rate limits each data transfer to that many bytes per second.
"""
import argparse
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", default="updater")
    parser.add_argument("--password", default="s3cret")
    parser.add_argument("--rate", type=int, default=0)
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(args.root, perm="elr")
    authorizer.add_user(args.user, args.password, args.root, perm="elr")

    handler = FTPHandler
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
