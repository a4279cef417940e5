/*
 * Turns byte counts, rates and durations into display texts and numbers; negative or unknown input
 * is clamped or gives zero instead of failing.
 */
#include "update/progresstext.h"

#include <algorithm>
#include <cmath>

namespace zentrap::update {
namespace {

Text twoDigits(qint64 value)
{
    Text digits = Text::number(value);
    return digits.size() == 1 ? "0" + digits : digits;
}

} // namespace

Text formatDuration(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    const qint64 rest = seconds % 3600 % 60;
    return twoDigits(hours) + ':' + twoDigits(minutes) + ':' + twoDigits(rest);
}

Text speedText(qint64 bytesPerTick)
{
    // Rounding happens on tenths, so 10239 bytes become 99.99, then 100 tenths, and show as
    // "10k/s".
    const double tenths = std::round(static_cast<double>(std::max<qint64>(bytesPerTick, 0)) / 1024.0 * 10.0);
    Text number = Text::number(tenths / 10.0, 'f', 1);
    if (number.endsWith(".0"))
        number.chop(2);
    return number + "k/s";
}

qint64 remainingSeconds(qint64 total, qint64 received, qint64 bytesPerTick)
{
    // With both values at zero or above, the subtraction below cannot overflow.
    total = std::max<qint64>(total, 0);
    received = std::max<qint64>(received, 0);
    if (bytesPerTick <= 0 || total <= received)
        return 0;
    return (total - received) / bytesPerTick;
}

int percentage(qint64 received, qint64 total)
{
    if (total <= 0)
        return 0;
    const double share = static_cast<double>(received) / static_cast<double>(total) * 100.0;
    // The cast drops the fraction: 999 of 1000 gives 99, not 100.
    return static_cast<int>(std::clamp(share, 0.0, 100.0));
}

} // namespace zentrap::update
