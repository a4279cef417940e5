#pragma once
// The command line of zentrap-link.

#include "linktool/converter.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace zentrap::linktool {

struct Input {
    enum class Kind { Link, Torrent, StandardInput };
    Kind kind = Kind::Link;
    QByteArray text;  // the link or the torrent file's path
    int argument = 0; // position on the command line, 1 for the first argument
};

struct Options {
    ConversionOptions conversion;
    std::optional<bool> lineBuffered; // unset: when standard output is a terminal
    bool help = false;
    bool version = false;
    // In command-line order; none means standard input.
    std::vector<Input> inputs;
};

struct ParsedArguments {
    Options options;
    QByteArray usageError; // empty when the command line was understood
};

// An argument is a torrent file when it is not a link (it starts with no scheme such as
// "http:" or "thunder:") and it names an existing file or ends in ".torrent".
ParsedArguments parseArguments(int argc, char** argv);

// The text of --help.
QByteArray helpText();

} // namespace zentrap::linktool
