#include "gui/skin/skinengine.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

#include <optional>

namespace zentrap::gui {
namespace {

// The style the application had before the engine last put Fusion in its place; empty when it
// was Fusion already.
QString g_styleBefore;
// The application's style as the engine left it, sheet and all; it answers to another name
// than the style under the sheet.
QPointer<QStyle> g_skinnedStyle;

void applySheet(const QString& sheet)
{
    // Fusion draws the same on every desktop, so the sheet looks as designed everywhere. A desktop
    // without a style of its own runs Fusion already; making it afresh would polish every widget
    // of the process once more for nothing.
    if (!g_skinnedStyle || QApplication::style() != g_skinnedStyle.data()) {
        const QString styleName = QApplication::style()->name();
        if (styleName.compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
            if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
                g_styleBefore = styleName;
                QApplication::setStyle(fusion);
            }
    }
    // The same sheet again (a start styles its window ahead) would only polish every widget
    // once more.
    if (qApp->styleSheet() != sheet)
        qApp->setStyleSheet(sheet);
    g_skinnedStyle = QApplication::style();
}

// The style sheet a skin file holds; none when it is not a skin of this format or too large.
std::optional<QString> skinSheet(const QByteArray& content)
{
    if (content.size() > kMaxSkinFileBytes)
        return std::nullopt;
    const qsizetype lineEnd = content.indexOf('\n');
    if (lineEnd < 0 || content.left(lineEnd).trimmed() != ".SHE 1")
        return std::nullopt;
    return QString::fromUtf8(content.mid(lineEnd + 1));
}

} // namespace

int SkinH_AttachEx(const char* lpSkinFile, const char* /*lpPasswd*/)
{
    if (!lpSkinFile || !qApp)
        return 0;
    QFile file(QFile::decodeName(lpSkinFile));
    if (!file.open(QIODevice::ReadOnly) || file.isSequential() || file.size() > kMaxSkinFileBytes)
        return 0;
    const std::optional<QString> sheet = skinSheet(file.read(kMaxSkinFileBytes + 1));
    if (!sheet)
        return 0;
    applySheet(*sheet);
    return 1;
}

void styleAhead(const QByteArray& skinFile)
{
    if (const std::optional<QString> sheet = skinSheet(skinFile); sheet && qApp)
        applySheet(*sheet);
}

void removeSkin()
{
    if (!qApp)
        return;
    g_skinnedStyle.clear();
    qApp->setStyleSheet(QString());
    if (!g_styleBefore.isEmpty())
        if (QStyle* before = QStyleFactory::create(g_styleBefore))
            QApplication::setStyle(before);
    g_styleBefore.clear();
}

} // namespace zentrap::gui
