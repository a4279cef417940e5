#!/usr/bin/env python3
"""Writes the committed seed corpora of the fuzz targets (tests/fuzz/corpus/<target>/).

Run it after changing a seed here; the files it writes are committed. Torrents are built here
with their real hashes (v1 piece hashes, v2 merkle roots and piece layers) so that the fuzzers
start from files a client would accept.
"""
import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(os.path.dirname(HERE), "corpus")


def bencode(value):
    if isinstance(value, int):
        return b"i%de" % value
    if isinstance(value, str):
        value = value.encode()
    if isinstance(value, bytes):
        return b"%d:%s" % (len(value), value)
    if isinstance(value, list):
        return b"l" + b"".join(bencode(v) for v in value) + b"e"
    if isinstance(value, dict):
        items = sorted((k.encode() if isinstance(k, str) else k, v) for k, v in value.items())
        return b"d" + b"".join(bencode(k) + bencode(v) for k, v in items) + b"e"
    raise TypeError(value)


BLOCK = 16 * 1024


def sha1_pieces(data, piece_length):
    return b"".join(hashlib.sha1(data[i:i + piece_length]).digest() for i in range(0, len(data), piece_length))


def merkle(leaves, pad):
    width = 1
    while width < len(leaves):
        width *= 2
    level = list(leaves)
    while width > 1:
        nxt = []
        for i in range(0, len(level), 2):
            right = level[i + 1] if i + 1 < len(level) else pad
            nxt.append(hashlib.sha256(level[i] + right).digest())
        level = nxt
        pad = hashlib.sha256(pad + pad).digest()
        width //= 2
    return level[0]


def v2_file(data, piece_length):
    """The pieces root of a file and its piece layer (BEP 52)."""
    blocks = [hashlib.sha256(data[i:i + BLOCK]).digest() for i in range(0, len(data), BLOCK)]
    per_piece = piece_length // BLOCK
    zero = bytes(32)
    pieces = []
    for i in range(0, len(blocks), per_piece):
        pieces.append(merkle(blocks[i:i + per_piece] + [zero] * (per_piece - len(blocks[i:i + per_piece])), zero))
    pad = zero
    n = 1
    while n < per_piece:
        pad = hashlib.sha256(pad + pad).digest()
        n *= 2
    return merkle(pieces, pad), b"".join(pieces)


def torrents():
    data = b"x" * 50000 + b"zentrap"
    pl = BLOCK
    v1_single = {"announce": "http://127.0.0.1:6969/announce",
                 "info": {"name": "c.rar", "length": len(data), "piece length": pl, "pieces": sha1_pieces(data, pl)}}
    a, b = b"a" * 40000, b"b" * 7000
    v1_multi = {"info": {"name": "dir", "piece length": pl, "pieces": sha1_pieces(a + b, pl),
                         "files": [{"length": len(a), "path": ["a.txt"]}, {"length": len(b), "path": ["sub", "b.bin"]}]}}
    root, layer = v2_file(data, pl)
    v2_only = {"info": {"name": "c.rar", "meta version": 2, "piece length": pl,
                        "file tree": {"c.rar": {"": {"length": len(data), "pieces root": root}}}},
               "piece layers": {root: layer}}
    hybrid = {"info": {"name": "c.rar", "meta version": 2, "piece length": pl, "length": len(data),
                       "pieces": sha1_pieces(data, pl),
                       "file tree": {"c.rar": {"": {"length": len(data), "pieces root": root}}}},
              "piece layers": {root: layer}}
    # Many files with one path (4,000 here: 0.7 s for a full parser that renames duplicates).
    duplicates = (b"d4:infod5:filesl" + b"d6:lengthi1e4:pathl1:aee" * 4000
                  + b"e4:name1:d12:piece lengthi16384e6:pieces20:" + b"x" * 20 + b"ee")
    magnet = {"magnet-uri": "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"}
    return {
        "v1-single": bencode(v1_single),
        "v1-multi": bencode(v1_multi),
        "v2-only": bencode(v2_only),
        "hybrid": bencode(hybrid),
        "hostile-duplicate-paths": duplicates,
        "magnet-uri": bencode(magnet),
        "not-a-torrent": b"This is not a torrent.\n",
    }


def gbk(text):
    return text.encode("gbk")


def thunder(address):
    import base64
    return b"thunder://" + base64.b64encode(b"AA" + address + b"ZZ")


# The resource-index site's pages as the demo site builds them (demo/pages.cpp): UTF-8, CR LF.
DEMO_STYLE = ("<style>body{font-family:sans-serif;margin:1.5em;color:#222}"
              "table.hit{border-bottom:1px solid #ddd;margin:.4em 0}.user{color:#06c}"
              ".player{background:#111;color:#eee;padding:2em;margin:1em 0;font-size:1.2em;word-break:break-all}"
              "a{color:#06c}</style>")


def demo_page(title, body):
    return ("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title>" + DEMO_STYLE
            + "</head>\r\n<body>\r\n" + body + "</body></html>\r\n").encode()


def demo_result_page():
    hits = [("/file/1.html", "大雄兔 Big Buck Bunny (2008) [1080p BluRay x264]", "5.00 GB"),
            ("/file/2.html", "大雄兔 Big Buck Bunny (2008) [DVDRip 双CD]", "1.22 GB"),
            ("http://127.0.0.1:18080/file/3.html", "大雄兔 Big Buck Bunny (2008) [720p WEB-DL 中英字幕]", "3.06 GB")]
    body = ("<form action=\"/s.php\" method=\"get\"><input type=\"text\" name=\"w\" value=\"大雄兔\" size=\"40\">"
            "<input type=\"hidden\" name=\"order\" value=\"0\"><input type=\"hidden\" name=\"page\" value=\"0\"> "
            "<input type=\"submit\" value=\"搜索\"></form>\r\n")
    body += "<p class=\"summary\">找到 3 个资源，第 1 页，共 1 页</p>\r\n"
    for address, name, size in hits:
        body += ("<table class=\"hit\"><tr><td><a href='" + address + "' target='_blank'>" + name
                 + "</a>\r\n</a>\r\n<br>\r\n\r\n文件大小：" + size + "</td>\r\n</tr>\r\n</table>\r\n")
    body += "<p class=\"pages\"></p>\r\n"
    return demo_page("大雄兔 - 资源搜索", body)


def demo_detail_page():
    name = "大雄兔 Big Buck Bunny (2008) [DVDRip 双CD]"
    files = [("大雄兔.Big.Buck.Bunny.2008.DVDRip.CD1.rmvb", 729937787, "02B9CF8521EE7DF068FBE6699C3C8DCD", "696.12 MB"),
             ("大雄兔.Big.Buck.Bunny.2008.DVDRip.CD2.rmvb", 581924617, "8E76FCE1E72B9EDE229BDB3FC5E91820", "554.97 MB")]
    from urllib.parse import quote
    body = "<h1>" + name + "</h1>\r\n<p>文件数：2，总大小：1.22 GB</p>\r\n<div class=\"links\">\r\n"
    for file_name, size, file_hash, size_text in files:
        link = "ed2k://|file|" + quote(file_name, safe="-._~") + "|%d|" % size + file_hash + "|/"
        body += "<a href=\"" + link + "\">eMule下载</a> " + file_name + " (" + size_text + ")<br>\r\n"
    body += "</div>\r\n<p><a href=\"/\">返回首页</a></p>\r\n"
    return demo_page(name + " - 资源详情", body)


def ftp_replies(stream, chunk_sizes=(), small_limit=None, take_at_end=False):
    """A reply-reader input: flags, small limit, chunk sizes, then the server's bytes."""
    flags = (len(chunk_sizes) << 2) | (2 if take_at_end else 0) | (1 if small_limit is not None else 0)
    header = bytes([flags, (small_limit or 0) // 16]) + bytes(size - 1 for size in chunk_sizes)
    return header + stream


# The demo services' public key and signatures that the real minisign made with the demo key
# (demo/demo-minisign.key) over the bytes "seed archive": prehashed, then legacy.
DEMO_KEY = b"RWRpdHMAKSXeRoFZeKNLcfxWdpNIAU8Sw77oKkNBv8btsVvb6Ox1qX5M"
DEMO_SIGNATURE = (b"untrusted comment: signature from minisign secret key\n"
                  b"RURpdHMAKSXeRmbyi1LQsXlnzFsrLQfrGsdUNbSsPcttTMinswLb8iPB6/O4U4Soxu9x0uulbmClYpNjWqH8vn1IQrDjRb/DigE=\n"
                  b"trusted comment: zentrap-version:2 file:Zentrap.rar\n"
                  b"xhfow+M0LCSXC3YZa0eKXLebwWx5XG46BdMYWTipfcuD1q3e3asDMGE2JoXbpj+ApPTOwaOG2rKCkE9GGz8bDQ==\n")
DEMO_LEGACY_SIGNATURE = (b"untrusted comment: signature from minisign secret key\n"
                         b"RWRpdHMAKSXeRh75zZpaZf9aNzMcV5VvM7Srr9RbaVeyVyY4Mv1okU9kmQlFNQdAbva3xd5aUC1+ucrIJmbljgpBPLC+/9LGPQM=\n"
                         b"trusted comment: zentrap-version:2\n"
                         b"FCCqqz2SkIaPOmlMjEoMbl7OhC3esWIo0R4Nop5178FGHwtgUrzLhjSgACw+UILHp60jiZKEIhNjhkSUq10zCg==\n")


def minisign_input(key, signature, version):
    """A minisign target input: key line, signature text and version, cut at zero bytes."""
    return key + b"\x00" + signature + b"\x00" + version


def seeds():
    update_block = gbk("账号：") + b"2\r\n"
    many_cookies = b"Hmany.test\n" + b"".join(
        b"Smany.test\tFALSE\t/\tFALSE\t0\tc%d\tv\n" % i for i in range(200)) + b"M\nHmany.test\nM\n"
    return {
        "base64": {"padded": b"QUFB", "space": b"QU FB", "two-pads": b"QQ==", "link": b"aHR0cDovL2gvYy5yYXI=",
                   "garbage": b"\x00\xff==\r\n"},
        "linkschemes": {
            "thunder": b"\x02thunder://QUFodHRwOi8vaC9jLnJhclpa",
            "flashget": b"\x03Flashget://W0ZMQVNIR0VUXWh0dHA6Ly9oL2MucmFyW0ZMQVNIR0VUXQ==&force",
            "qqdl": b"\x04qqdl://aHR0cDovL2gvYy5yYXI=",
            "thunder-slash": b"\x02thunder://QUFmdHA6Ly9oL3k/ej0xWlo=",
            "plain": b"\x05http://h/AAA/ZZtop",
        },
        "converter": {
            "blanks": b"  thunder://QUFodHRwOi8vaC9jLnJhclpa  ",
            "full-width": b"\xa1\xa1qqdl://aHR0cDovL2gvYy5yYXI=\r\n",
            "ed2k": b"ed2k://|file|a.rar|1|0123456789ABCDEF0123456789ABCDEF|/",
            "flashget": b"Flashget://W0ZMQVNIR0VUXWh0dHA6Ly9oL2MucmFyW0ZMQVNIR0VUXQ==&force",
            "chinese": gbk("　中文　"),
        },
        # first byte: --to form (low three bits, modulo 5), 0x08 --json, 0x10 --raw, top bits the
        # size of the pieces the stream comes in
        "linktool": {
            "lines": b"\x00thunder://QUFodHRwOi8vaC9jLnJhclpa\r\n\n  qqdl://aHR0cDovL2gvYy5yYXI=  \nnot a link\n",
            "all-forms": b"\x04Flashget://W0ZMQVNIR0VUXWh0dHA6Ly9oL2MucmFyW0ZMQVNIR0VUXQ==&force\nhttp://h/c.rar",
            "json": b"\x08" + thunder("http://h/丛林.mp4".encode()) + b"\n" + thunder(gbk("http://h/电影.rar")) + b"\nx\n",
            "long-line": b"\x40http://h/" + b"a" * 100 + b"\nqqdl://aHR0cDovL2gvYy5yYXI=\n" + b"b" * 70,
            "binary": b"\x01qqdl://aHR0cDovL2gv/4E=\n\xe3\x80\x80qqdl://aHR0cDovL2gvCgk=\xe3\x80\x80\n",
            "raw": b"\x10qqdl://aHR0cDovL2gvCgk=\n",
        },
        "torrent": torrents(),
        "encodings": {"gbk": gbk("中文"), "utf8": "中文".encode(), "big5": "中文".encode("big5"),
                      "invalid": b"\xff\x80\x81", "mixed": b"ab\xd6\xd0\x00\xe4\xb8\xad"},
        "textbetween": {"version": b"x>0/17<y\x00>0/\x00<", "empty-first": b"abc\x00\x00c",
                        "cookie": b"k=5;\x00k=\x00;"},
        "percentencoding": {"ascii": b"ab 1", "safe": b"a-b c/1", "chinese": gbk("张"), "controls": b"\r\n\t%",
                            "lone-lead": b"a\x81"},
        "cookiestore": {
            "set-and-delete": b"H127.0.0.1\nS127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tabc\nM\nH127.0.0.1\nDsid\nM\n",
            "domains": b"Hx.a.test\nS.a.test\tTRUE\t/dir\tTRUE\t1924992000\tk\tv=w\nS#HttpOnly_x.a.test\tFALSE\t/\tFALSE\t0\tn\t\nM\nHa.test\nM\n",
            "hostile-many-cookies": many_cookies,
        },
        "headerblock": {
            "response": b"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nContent-Length: 2\r\n",
            "quirks": b"HTTP/1.1 200 OK\r\nX-Note: set-cookie: a=b\r\nSet-Cookie:c=d\r\nSet-Cookie2: e=f\r\n",
            "request": b"User-Agent: Foo\r\nAccept-Language: en\r\nRefererNo\r\n",
        },
        "updatepage": {
            "version-2": b"<html>\r\n" + thunder(update_block) + b"<p >x</p>",
            "test-marker": b"a\r\n" + thunder(gbk("账号：") + b"3\r\n</test>" + gbk("账号：") + b"9") + b"<p >",
            "no-marker": b"<html>\r\n<body>nothing</body>",
            # An endless body ends at the update check's 1 MiB limit; a long one stands for it.
            "hostile-endless-body": b"<html>\r\nthunder://" + b"QUFB" * 25000 + b"<p >",
        },
        "ftpaddress": {
            "archive": b"ftp://xngo9970:5739mirelk@127.0.0.1:18021/Zentrap.rar",
            "no-credentials": b"FTP://updates.example.com/pub/Zentrap.rar",
            "empty-host": b"ftp:///x",
            "empty-host-with-credentials": b"ftp://u:p@/x",
            "inside-another-address": b"http://a/?u=ftp://evil/x",
            "bad-port": b"ftp://h:99999/x",
        },
        "passivereply": {
            "reply": b"227 Entering Passive Mode (127,0,0,1,195,80).",
            "port-0": b"227 Entering Passive Mode (127,0,0,1,0,0)",
            "seven-fields": b"227 (1,2,3,4,5,6,7)",
            # Hostile FTP replies: one without CR LF, and a SIZE past 64 bits.
            "hostile-reply-without-line-end": b"220-" + b"x" * 65536,
            "hostile-size-overflow": b"213 -9223372036854775808",
        },
        "ftpreplies": {
            "split-multi-line": ftp_replies(b"230-Welcome\r\n hello\r\n230-still\r\n230 Logged in.\r\n", (3, 1, 7)),
            "merged": ftp_replies(b"220 ready\r\n331 password\r\n230-a\r\n230 b\r\n213 1048576\r\n"
                                  b"227 Entering Passive Mode (127,0,0,1,195,80).\r\n", take_at_end=True),
            "small-limit": ftp_replies(b"220 " + b"w" * 70 + b"\r\n150 ok\r\n226-a\n226 b\n", (15,), small_limit=64),
            "bare-line-ends": ftp_replies(b"150-x\n150\n213 7\n", (1,)),
            # Hostile replies: one without a line end, and SIZE replies beyond 64 bits.
            "hostile-reply-without-line-end": ftp_replies(b"220-" + b"x" * 100 * 1024, (256,)),
            "hostile-size-overflow": b"213 -9223372036854775808",
            "hostile-size-too-large": b"213 99999999999999999999",
            "hostile-size-replies": ftp_replies(b"213 -9223372036854775808\r\n213 99999999999999999999\r\n", (5,)),
        },
        "resultpage": {
            "result-page": demo_result_page(),
            "detail-page": demo_detail_page(),
            # Openings that never close make lazy groups try every later position; the hit
            # pattern's tail is there up to its last lines.
            "hostile-backtracking": (b"<a href='' target='_blank'>" * 2500 + b"</a>\r\n</a>\r\n<br>\r\n\r\n"
                                     + "文件大小：".encode() + b"x" * 2000 + b"\r\n"
                                     + b"<a href=\"" * 3000 + b"\">" * 3000 + b"\">eMule\r\n"),
            "not-a-page": b"\x00\xff<a href='x' target='_blank'>",
        },
        "memberlogin": {
            "check-answer": b"HTTP/1.1 200 OK\r\nSet-Cookie: check_result=0:x7kq; path=/\r\n\r\n\x00"
                            b"127.0.0.1\tFALSE\t/\tFALSE\t0\tcheck_result\t0:x7kq",
            "login-succeeded": b"HTTP/1.1 200 OK\r\nSet-Cookie: blogresult=0; path=/\r\n"
                               b"Set-Cookie: sessionid=abc; Domain=.a.test; Path=/; HttpOnly\r\n\x00"
                               b"#HttpOnly_.a.test\tTRUE\t/\tFALSE\t1924992000\tsessionid\tabc",
            "wrong-password": b"Set-Cookie: blogresult=2\r\n\x00vod.a.test\tFALSE\t/play\tTRUE\t0\tk\tv=w",
            "code-without-attributes": b"Set-Cookie: check_result=0:abc\r\nX-Note: x;\r\nSet-Cookie: blogresult=1\r\n"
                                       b"\x00A.Test\tFALSE\t\tFALSE\t0\tk\t",
        },
        "minisign": {
            "demo-signature": minisign_input(DEMO_KEY, DEMO_SIGNATURE, b"2"),
            "legacy": minisign_input(DEMO_KEY, DEMO_LEGACY_SIGNATURE, b"2"),
            "crlf-in-pre": minisign_input(DEMO_KEY, b"\r\n" + DEMO_SIGNATURE.replace(b"\n", b"\r\n"), b"2"),
            "other-version": minisign_input(DEMO_KEY, DEMO_SIGNATURE, b"3"),
            "truncated": minisign_input(DEMO_KEY, DEMO_SIGNATURE[:150], b"2"),
            "no-signature": minisign_input(DEMO_KEY, b"", b"2"),
            "bad-key": minisign_input(b"RWQnot-a-key", DEMO_SIGNATURE, b"2"),
            "hostile-long-comment": minisign_input(
                DEMO_KEY, DEMO_SIGNATURE.replace(b"zentrap-version:2", b"zentrap-version:2 " + b"x" * 9000), b"2"),
        },
        "execline": {
            "browser": b"firefox %u",
            "quoted": b"\"/opt/my app/bin\" --flag \"a \\\"b\\\"\" %U\x00http://x\x00ed2k://y",
            "codes": b"prog %%u %i %c %k --url=%u\x00thunder://QUFodHRwOi8vaC9jLnJhclpa",
            "unclosed": b"prog \"open",
        },
    }


def main():
    for target, files in seeds().items():
        folder = os.path.join(CORPUS, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
