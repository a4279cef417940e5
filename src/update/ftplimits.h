#pragma once
// Every time limit of the update download client, in one place. The shipped values come from
// the build settings; tests shorten them.

#include <zentrap/settings.h>

#include <QtGlobal>

namespace zentrap::update {

struct FtpLimits {
    int replyTimeoutMs = settings::ftpReplyTimeoutMs;   // an awaited reply, the login, the data-connection set-up
    int connectTimeoutMs = settings::ftpReplyTimeoutMs; // a control or passive data connection being made
    int retryPauseMs = settings::ftpRetryPauseMs;       // between a failed attempt and the next
    int timerIntervalMs = settings::ftpTimerIntervalMs; // progress timer
};

// The port the active-mode data socket listens on (PORT ...,77,18).
inline constexpr quint16 kActiveDataPort = 77 * 256 + 18;

} // namespace zentrap::update
