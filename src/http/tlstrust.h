#pragma once
// Certificate verification always stays on. Tests that run an https server of their own
// with a self-signed certificate make the engines trust exactly that certificate here; the
// program itself never calls this and uses the system's trust store.

#include <QByteArray>

namespace zentrap::http {

// A PEM file to trust instead of the system's certificates; empty restores the system's.
void setTrustedCaFile(const QByteArray& path);
QByteArray trustedCaFile();

} // namespace zentrap::http
