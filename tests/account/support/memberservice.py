#!/usr/bin/python3
"""A small member service on loopback for the account tests.

/check?u=NAME&...   answers with the verification cookie check_result=0:<code>
/sec2login/         checks the form the way the service does and answers with blogresult=N:
                    1 when the check cookie did not come back or the code differs,
                    4 for an unknown account, 2 for a wrong digest, 0 (and a session cookie)
                    when md5(md5(md5(password)) + CODE) matches, password digested as GBK
/setcookie          a page that sets a cookie by header and one by script
/hold, /never...    answers that only end with the next /release (or after 30 s); /never sends half a page
/busy/...           the page of busy.html, whose script holds the page's thread until /release
/release            ends every held answer
anything else       a file from --root, or 404

Every request is appended to --log as one JSON line before it is answered.
Prints "PORT <n>" once it listens.
"""
import argparse
import hashlib
import http.server
import json
import os
import threading
import urllib.parse

CODE = "x7kq"
ACCOUNTS = {
    "a b": "pass word",
    "user#1": "s3cret",
    "\u5f20\u4e09": "\u5bc6\u7801",  # GBK account and password
}
RELEASES = threading.Condition()
RELEASE_COUNT = [0]
LOG_LOCK = threading.Lock()


def hold():
    """Waits until the next /release (or 30 s)."""
    with RELEASES:
        seen = RELEASE_COUNT[0]
        RELEASES.wait_for(lambda: RELEASE_COUNT[0] != seen, timeout=30)


def release():
    with RELEASES:
        RELEASE_COUNT[0] += 1
        RELEASES.notify_all()


def md5hex(data):
    return hashlib.md5(data).hexdigest()


def digest(password):
    first = md5hex(password.encode("gbk"))
    second = md5hex(first.encode("ascii"))
    return md5hex((second + CODE.upper()).encode("ascii"))


def form_fields(body):
    fields = {}
    for pair in body.split("&"):
        name, _, value = pair.partition("=")
        fields.setdefault(name, value)
    return fields


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def record(self, body):
        entry = {
            "method": self.command,
            "target": self.path,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body": body.decode("latin-1"),
        }
        with LOG_LOCK:
            with open(self.server.log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps(entry) + "\n")

    def answer(self, status, body, headers=(), content_type="text/html; charset=utf-8"):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.handle_request(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        self.handle_request(self.rfile.read(length))

    def handle_request(self, body):
        self.record(body)
        path = urllib.parse.urlsplit(self.path).path
        if path == "/check":
            self.answer(200, "checked", [("Set-Cookie", "check_result=0:%s; path=/" % CODE),
                                         ("Set-Cookie", "checkid=c1; path=/")])
        elif path == "/sec2login/":
            self.answer(200, "<html>any page</html>", self.login_cookies(body.decode("latin-1")))
        elif path == "/setcookie":
            self.answer(200, "<html><body>set<script>document.cookie = 'scriptcookie=fromscript; path=/';"
                             "</script></body></html>",
                        [("Set-Cookie", "headercookie=fromheader; path=/")])
        elif path == "/release":
            release()
            self.answer(200, "released")
        elif path == "/hold":
            hold()
            self.answer(200, "held")
        elif path.startswith("/never"):
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.end_headers()
            self.wfile.write(b"<html><body><input type=text name=playAddr><a href=/clicked?never>7</a>")
            self.wfile.flush()
            hold()
        elif path.startswith("/busy/"):
            self.serve_file("/busy.html")
        else:
            self.serve_file(path)

    def login_cookies(self, body):
        fields = form_fields(body)
        account = urllib.parse.unquote(fields.get("u", ""), encoding="utf-8")
        cookie = self.headers.get("Cookie", "")
        if ("check_result=0:%s" % CODE) not in cookie or fields.get("verifycode") != CODE:
            result = "1"
        elif account not in ACCOUNTS:
            result = "4"
        elif fields.get("p") != digest(ACCOUNTS[account]):
            result = "2"
        else:
            result = "0"
        cookies = [("Set-Cookie", "blogresult=%s; path=/" % result)]
        if result == "0":
            cookies.append(("Set-Cookie", "sessionid=s-%s; path=/" % md5hex(account.encode("utf-8"))[:8]))
        return cookies

    def serve_file(self, path):
        root = os.path.realpath(self.server.root)
        wanted = os.path.realpath(os.path.join(root, path.lstrip("/")))
        if os.path.commonpath([root, wanted]) != root or not os.path.isfile(wanted):
            self.answer(404, "not here")
            return
        with open(wanted, "rb") as page:
            text = page.read().decode("utf-8").replace("@PORT@", str(self.server.server_address[1]))
        self.answer(200, text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    arguments = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = arguments.root
    server.log_path = arguments.log
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
