#pragma once
// The texts and numbers of the update window's progress display.

#include "core/text.h"

#include <QtGlobal>

namespace zentrap::update {

// "hh:mm:ss", each field at least two digits; hours are not capped (360000 s gives "100:00:00").
// A negative count shows as zero.
Text formatDuration(qint64 seconds);

// Bytes of one timer tick in units of 1024, rounded to one decimal place without trailing zeros,
// + "k/s": 12800 gives "12.5k/s", 3072 gives "3k/s". A negative count shows as "0k/s".
Text speedText(qint64 bytesPerTick);

// Whole seconds until `total` bytes are in at `bytesPerTick` bytes a second: what is left
// integer-divided by the rate. 0 when nothing is left, the rate is not positive or the total
// is unknown; never overflows, whatever the numbers.
qint64 remainingSeconds(qint64 total, qint64 received, qint64 bytesPerTick);

// The integer part of received / total × 100, held within 0 to 100; 0 while the total is unknown.
int percentage(qint64 received, qint64 total);

} // namespace zentrap::update
