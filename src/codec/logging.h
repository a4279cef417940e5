#pragma once
// Failures of the link codec and the torrent reader that the user is not shown, silent by
// default: QT_LOGGING_RULES="zentrap.codec.debug=true".

#include <QLoggingCategory>

namespace zentrap::codec {
Q_DECLARE_LOGGING_CATEGORY(lcCodec)
} // namespace zentrap::codec
