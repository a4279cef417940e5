"""The demo update FTP host: pyftpdlib serving one folder read-only on a loopback port.

Anyone may log in anonymously (any password, as the update window's default login does);
the user name and password read from the first two lines of standard input log in as well,
so the update window's "需要验证" box works with its shipped values. Prints "PORT <n>" once it
listens; --port 0 takes any free port. Started and stopped by the demo server program.
"""
import argparse
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, required=True)
    args = parser.parse_args()
    user = sys.stdin.readline().rstrip("\r\n")
    password = sys.stdin.readline().rstrip("\r\n")

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(args.root, perm="elr")
    if user and user != "anonymous":
        authorizer.add_user(user, password, args.root, perm="elr")

    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "Zentrap demo FTP server ready."
    try:
        server = FTPServer(("127.0.0.1", args.port), handler)
    except OSError as error:
        reason = os.strerror(error.errno) if error.errno else str(error)
        print("cannot listen on 127.0.0.1:%d for the update FTP host: %s" % (args.port, reason),
              file=sys.stderr, flush=True)
        return 2
    print("PORT", server.address[1], flush=True)
    server.serve_forever(handle_exit=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
