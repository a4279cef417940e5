#include "gui/skin/skin.h"

#include "platform/files.h"
#include "gui/skin/skinengine.h"

#include <QDir>
#include <QFile>

// Resources of a static library are registered by name, outside any namespace.
static void registerSkinResources() { Q_INIT_RESOURCE(skin); }

namespace zentrap::gui {

Bytes embeddedSkin()
{
    static const Bytes image = [] {
        registerSkinResources();
        QFile file(QStringLiteral(":/skin/mrhh.she"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : Bytes();
    }();
    return image;
}

void writeSkinLibrary() {}

QString skinFilePath()
{
    // The toolkit answers an empty path when the folder named by TMPDIR does not exist; the
    // file must then not land in whatever the current folder is.
    const QString folder = QDir::tempPath();
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return {};
    return QDir(folder).filePath(QLatin1StringView(kSkinFileName));
}

void attachSkin(const Bytes& skinFile)
{
    const QString path = skinFilePath();
    if (path.isEmpty() || !platform::replaceFile(path, skinFile)) {
        removeSkin();
        return;
    }
    SkinH_AttachEx(QFile::encodeName(path).constData(), "");
}

} // namespace zentrap::gui
