/*
 * Turns the command line into an Options value plus the first usage error, if there was one.
 * getopt_long hands over options and operands in the order given, and each operand is sorted into
 * standard input, torrent file or link as it arrives. Nothing is printed or converted here: help
 * and version only set flags, and errors are returned as text. The only look outside the arguments
 * is a stat() on operands that might name a file.
 */
#include "linktool/options.h"

#include "linktool/text.h"

#include <getopt.h>
#include <sys/stat.h>

namespace zentrap::linktool {
namespace {

// Numbered from 256 so that they cannot collide with option letters or with the 1, ':' and '?'
// that getopt_long returns.
enum LongOnly { kRaw = 256, kFull, kTorrent, kLineBuffered };

std::optional<Form> formNamed(QByteArrayView name)
{
    if (name == "original")
        return Form::Original;
    if (name == "thunder")
        return Form::Thunder;
    if (name == "flashget")
        return Form::FlashGet;
    if (name == "qqdl")
        return Form::Qqdl;
    if (name == "all")
        return Form::All;
    return std::nullopt;
}

bool namesTorrentFile(const QByteArray& argument)
{
    if (startsWithScheme(argument))
        return false;
    struct stat status {};
    return argument.toLower().endsWith(".torrent") || (::stat(argument.constData(), &status) == 0 && !S_ISDIR(status.st_mode));
}

void addOperand(Options& options, const QByteArray& text, int argument)
{
    // "-" is tested before the file system, so a file of that name has to be given as "./-" or
    // through --torrent.
    const Input::Kind kind = text == "-"  ? Input::Kind::StandardInput
        : namesTorrentFile(text) ? Input::Kind::Torrent
                                 : Input::Kind::Link;
    options.inputs.push_back({kind, text, argument});
}

} // namespace

ParsedArguments parseArguments(int argc, char** argv)
{
    static const option kLongOptions[] = {
        {"to", required_argument, nullptr, 't'},
        {"json", no_argument, nullptr, 'j'},
        {"raw", no_argument, nullptr, kRaw},
        {"full", no_argument, nullptr, kFull},
        {"torrent", required_argument, nullptr, kTorrent},
        {"line-buffered", no_argument, nullptr, kLineBuffered},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    ParsedArguments parsed;
    Options& options = parsed.options;
    const auto fail = [&parsed](const QByteArray& message) {
        // Parsing goes on after an error, but only the first is kept.
        if (parsed.usageError.isEmpty())
            parsed.usageError = message;
    };
    // "-": operands come back in order, as option 1; ":": a missing argument gives ':'.
    opterr = 0;
    // In glibc, 0 rather than 1 resets the scanner completely, so that parseArguments can be
    // called more than once in a process.
    optind = 0;
    for (int option; (option = getopt_long(argc, argv, "-:t:jhV", kLongOptions, nullptr)) != -1;) {
        // getopt_long has already stepped past what it consumed, so this is the last element used:
        // in "a --json b" the operands get 1 and 3, and in "--torrent f" the file gets 2, not the
        // option's 1.
        const int argument = optind - 1;
        switch (option) {
        case 1: addOperand(options, QByteArray(optarg), argument); break;
        case 't':
            // A repeated --to overrides the earlier one; names match in lower case only.
            if (const std::optional<Form> form = formNamed(optarg))
                options.conversion.form = *form;
            else
                fail("--to takes thunder, flashget, qqdl, all or original, not '" + QByteArray(optarg) + "'");
            break;
        case 'j': options.conversion.json = true; break;
        case kRaw: options.conversion.raw = true; break;
        case kFull: options.conversion.fullMagnet = true; break;
        // Skips addOperand and its guessing, so the value is a torrent path even if it looks like
        // a link or is "-".
        case kTorrent: options.inputs.push_back({Input::Kind::Torrent, QByteArray(optarg), argument}); break;
        case kLineBuffered: options.lineBuffered = true; break;
        case 'h': options.help = true; break;
        case 'V': options.version = true; break;
        case ':': fail("option '" + QByteArray(argv[argument]) + "' needs an argument"); break;
        default:
            // An unknown letter is left in optopt and named alone, so "-jx" complains about "-x".
            // An unknown long option leaves 0 there, and "--raw=1" leaves 256, as --raw takes no
            // value; both are quoted as the whole argument.
            fail("unknown option '" + (optopt && optopt < 256 ? '-' + QByteArray(1, char(optopt)) : QByteArray(argv[argument]))
                 + "'");
            break;
        }
    }
    // Operands after "--".
    for (int i = optind; i < argc; ++i)
        addOperand(options, QByteArray(argv[i]), i);
    // Checked after the loop, so the order of the two options does not matter; an earlier error
    // still takes precedence.
    if (options.conversion.raw && options.conversion.json)
        fail("--raw and --json do not go together: JSON holds text, not bytes");
    return parsed;
}

QByteArray helpText()
{
    // The text starts right after the parenthesis to avoid a blank first line. A closing
    // parenthesis followed directly by a double quote would end the literal early. Options changed
    // in kLongOptions have to be changed here by hand.
    return R"(Usage: zentrap-link [OPTION]... [LINK | TORRENT | -]...
Print the address a Thunder (thunder://), FlashGet (Flashget://) or QQ Whirlwind (qqdl://)
link wraps, wrap addresses into those links, and give the magnet link of a torrent file.
Links come as arguments or, with none or "-", one per line on standard input; blank lines
and blanks around a link are skipped, CR LF line ends are fine. An address that is already
plain (http:, ftp:, ed2k:, magnet: ...) passes through unchanged.

  -t, --to=FORM       print this form of each input: thunder, flashget, qqdl, or all
                        (the original address and the three links, separated by tabs);
                        by default the original address
  -j, --json          print one JSON object per input with its input, original, thunder,
                        flashget, qqdl, charset (ascii, utf-8, gbk or binary) and error
      --raw           print original addresses as the bytes the links wrap
      --torrent=FILE  read FILE as a torrent file, whatever its name
      --full          magnet links with the torrent's name (dn=), every tracker (tr=) and,
                        for BitTorrent v2, the v2 hash (xt=urn:btmh:)
      --line-buffered write every line at once (the default when output is a terminal)
  -h, --help          show this help and exit
  -V, --version       show the version and exit

An argument is read as a torrent file when it does not start with a scheme such as "http:"
and names an existing file or ends in ".torrent".

Output is valid UTF-8: an address that is valid UTF-8 is printed as it is, one in GBK is
converted from GBK, and in bytes that are neither every byte outside a UTF-8 character is
written as %XX; so are control characters, which would break lines. One line is printed per
input, an empty one for an input that did not convert; the reason goes to standard error
with the input's line number, argument number or file name.

Exit status: 0 when every input converted, 1 when one did not, 2 for a wrong command line.
)";
}

} // namespace zentrap::linktool
