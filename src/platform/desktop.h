#pragma once
// The desktop services that windows and subsystem logic reach through one adapter: the
// clipboard and opening a page in the default browser. The default implementation is the
// real Linux desktop; tests install a recording one (tests/support) so that nothing ever
// leaves the test.

#include <QString>

namespace zentrap::platform {

class Desktop {
public:
    virtual ~Desktop() = default;

    virtual void setClipboardText(const QString& text) = 0;
    virtual QString clipboardText() = 0;

    // Asks the desktop to open the address in its default browser. Failures are not reported.
    virtual void openUrl(const QString& url) = 0;
};

// The installed desktop; the real one unless a test installed another.
Desktop& desktop();
// Installs `replacement` (not owned) for the rest of the run; nullptr restores the real desktop.
void setDesktop(Desktop* replacement);

// Opens the address with the default browser of the installed desktop; nothing is reported.
inline void openPage(const QString& url) { desktop().openUrl(url); }

} // namespace zentrap::platform
