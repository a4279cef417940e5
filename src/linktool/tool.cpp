/*
 * Parses the arguments, then feeds links, lines of standard input and torrent files one at a time
 * to a Converter that is given the buffered Output. Messages take a separate path: Diagnostics
 * writes them unbuffered to the error descriptor. An input that fails sets a flag and the run goes
 * on, while a failed write to the output ends it. That flag and the last flush decide the exit
 * status.
 */
#include "linktool/tool.h"

#include "linktool/converter.h"
#include "linktool/linereader.h"
#include "linktool/options.h"
#include "linktool/output.h"
#include "linktool/text.h"

#include <zentrap/settings.h>

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zentrap::linktool {
namespace {

constexpr qsizetype kMaxLineBytes = qsizetype(settings::linkToolMaxLineKib) * 1024;

class Diagnostics {
public:
    explicit Diagnostics(int fd) : m_fd(fd) {}

    void report(const QByteArray& where, QByteArrayView reason)
    {
        write("zentrap-link: " + where + ": " + reason.toByteArray() + "\n");
    }
    void write(const QByteArray& text)
    {
        // A short write continues where it stopped and EINTR tries again; on other errors the rest
        // of the message is dropped.
        for (qsizetype done = 0; done < text.size();) {
            const ssize_t written = ::write(m_fd, text.constData() + done, std::size_t(text.size() - done));
            if (written < 0 && errno != EINTR)
                return;
            done += written > 0 ? written : 0;
        }
    }

private:
    int m_fd;
};

QByteArray lineTooLong() { return "longer than " + QByteArray::number(kMaxLineBytes) + " bytes"; }

} // namespace

int runTool(int argc, char** argv, int in, int out, int err)
{
    Diagnostics diagnostics(err);
    const ParsedArguments parsed = parseArguments(argc, argv);
    if (!parsed.usageError.isEmpty()) {
        diagnostics.write("zentrap-link: " + parsed.usageError + "\nTry 'zentrap-link --help' for more.\n");
        return kUsageError;
    }
    const Options& options = parsed.options;
    // An explicit choice on the command line wins; without one, lines are written as they end only
    // when the output is a terminal.
    Output output(writeToDescriptor(out), options.lineBuffered.value_or(::isatty(out) == 1));
    if (options.help || options.version) {
        // The sum belongs wholly to the last operand of the conditional, so the help text gets no
        // version or newline added. Help wins when both are asked for.
        output.append(options.help ? helpText() : QByteArray("zentrap-link ") + settings::version + '\n');
        return output.flush() ? kAllConverted : kSomeFailed;
    }

    Converter converter(options.conversion, output);
    bool failed = false;
    // `where` names the input for a message; only built when there is one to give.
    const auto convertLine = [&](QByteArrayView text, const char* where, qint64 number) {
        const QByteArrayView link = stripBlanks(text);
        // A blank line is skipped without a message and does not count as a failure.
        if (link.isEmpty())
            return;
        const QByteArray error = converter.convertLink(link);
        if (!error.isEmpty()) {
            diagnostics.report(where + QByteArray::number(number), error);
            failed = true;
        }
    };
    const auto readStandardInput = [&] {
        LineReader reader(readFromDescriptor(in), kMaxLineBytes);
        LineReader::Line line;
        // The write error is checked before next(), so the tool does not wait for more input once
        // its output is gone.
        while (output.writeError() == 0 && reader.next(line)) {
            if (line.tooLong) {
                converter.writeFailure(std::nullopt, lineTooLong());
                diagnostics.report("line " + QByteArray::number(line.number), lineTooLong());
                failed = true;
            } else {
                convertLine(line.text, "line ", line.number);
            }
        }
        if (reader.readError() != 0) {
            diagnostics.report("standard input", std::strerror(reader.readError()));
            failed = true;
        }
    };

    if (options.inputs.empty())
        readStandardInput();
    for (const Input& input : options.inputs) {
        if (output.writeError() != 0)
            break;
        switch (input.kind) {
        case Input::Kind::StandardInput: readStandardInput(); break;
        case Input::Kind::Link:
            // An argument is held to the same limit as a line, measured before its blanks are
            // stripped.
            if (input.text.size() > kMaxLineBytes) {
                converter.writeFailure(std::nullopt, lineTooLong());
                diagnostics.report("argument " + QByteArray::number(input.argument), lineTooLong());
                failed = true;
            } else {
                convertLine(input.text, "argument ", input.argument);
            }
            break;
        case Input::Kind::Torrent: {
            const QByteArray error = converter.convertTorrent(input.text);
            if (!error.isEmpty()) {
                diagnostics.report(input.text, error);
                failed = true;
            }
            break;
        }
        }
    }
    // Writes what is still gathered, and also returns false for a write that failed earlier. The
    // loops above can therefore just stop, and the failure is reported once, here.
    if (!output.flush()) {
        diagnostics.report("standard output", std::strerror(output.writeError()));
        return kSomeFailed;
    }
    return failed ? kSomeFailed : kAllConverted;
}

} // namespace zentrap::linktool
