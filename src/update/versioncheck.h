#pragma once
// The start-up update check: reads the publisher's update page and the version it announces.

#include "codec/base64.h"
#include "core/text.h"

#include <chrono>
#include <memory>

namespace zentrap::http {
class PendingGet;
}

namespace zentrap::update {

// The update page of an update host setting: the setting as it stands when it names its scheme
// ("https://updates.example.net"), else "http://" in front; then "/p2pUpdate.htm".
Text updatePageAddressOf(const Text& updateHost);
// The page of the build's update host.
Text updatePageAddress();
// The shipped time limit of the page fetch.
std::chrono::milliseconds updateCheckTimeLimit();

// The version text a page announces; empty when the page holds none.
// Decodes through `codec`, the process-wide codec object at start-up.
Text publishedVersionFromPage(const Text& pageText, const codec::Codec& codec = codec::Codec());

// The text of the archive's .minisig file that a page may carry between
// `<pre id="minisig">` and the next `</pre>`, anywhere in the page, byte for byte; empty when
// the page has no such element.
Text archiveSignatureFromPage(const Text& pageText);

// What the update page publishes: the version, and the signature of its archive.
struct PublishedUpdate {
    Text version;
    Text signature;
};
PublishedUpdate publishedUpdateFromPage(const Text& pageText, const codec::Codec& codec = codec::Codec());

// Fetches the update page (at most `timeLimit`) and returns the published version text, empty
// when the page cannot be read or announces nothing. Never reports anything.
Text checkForUpdate(const Text& pageAddress = updatePageAddress(),
                    std::chrono::milliseconds timeLimit = updateCheckTimeLimit(),
                    const codec::Codec& codec = codec::Codec());

// The same check in two steps: the page is asked for when the check is made, and read when
// the version is wanted, so start-up builds the main window while the page is on its way.
class UpdateCheck {
public:
    explicit UpdateCheck(const Text& pageAddress = updatePageAddress(),
                         std::chrono::milliseconds timeLimit = updateCheckTimeLimit());
    ~UpdateCheck();
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // What the page publishes; waits, dispatching nothing, for the page (at most the time
    // limit from the start). Call it (or publishedVersion) once.
    PublishedUpdate published(const codec::Codec& codec = codec::Codec());
    // What checkForUpdate returns: the version alone.
    Text publishedVersion(const codec::Codec& codec = codec::Codec()) { return published(codec).version; }

private:
    qint64 m_startedMs;
    std::unique_ptr<http::PendingGet> m_page;
};

// True when the published version text sorts after the local one, byte by byte as unsigned
// values, a proper prefix being the smaller.
bool isNewerVersion(const Text& published, const Text& local);

} // namespace zentrap::update
