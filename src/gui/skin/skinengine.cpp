#include "gui/skin/skinengine.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>

namespace zentrap::gui {

int SkinH_AttachEx(const char* lpSkinFile, const char* /*lpPasswd*/)
{
    if (!lpSkinFile || !qApp)
        return 0;
    QFile file(QFile::decodeName(lpSkinFile));
    if (!file.open(QIODevice::ReadOnly) || file.isSequential() || file.size() > kMaxSkinFileBytes)
        return 0;
    const QByteArray content = file.read(kMaxSkinFileBytes + 1);
    if (content.size() > kMaxSkinFileBytes)
        return 0;
    const qsizetype lineEnd = content.indexOf('\n');
    if (lineEnd < 0 || content.left(lineEnd).trimmed() != ".SHE 1")
        return 0;
    const QString sheet = QString::fromUtf8(content.mid(lineEnd + 1));

    // Fusion draws the same on every desktop, so the sheet looks as designed everywhere. A desktop
    // without a style of its own runs Fusion already; making it afresh would polish every widget
    // of the process once more for nothing.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
    qApp->setStyleSheet(sheet);
    return 1;
}

} // namespace zentrap::gui
