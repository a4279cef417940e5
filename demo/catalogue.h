#pragma once
// The resource-index site's built-in catalogue: a few hundred resources, each offered in
// one to three files with eMule links. Everything in it is freely shareable (open movies,
// public-domain films, books and music, free software, open courseware, operating-system
// images), so the demo never points at anything that may not be shared.
//
// The catalogue is made once and never changes, so server threads may read it at once.

#include <QByteArray>
#include <QList>
#include <QString>

namespace zentrap::demo {

struct CatalogueFile {
    QString name;      // the file name an eMule link carries
    qint64 size = 0;   // bytes
    QByteArray hash;   // 32 upper-case hexadecimal digits, the form of an MD4 file hash
};

struct CatalogueEntry {
    int id = 0;        // 1-based; the detail page is /file/<id>.html
    QString name;      // what the results list shows
    QList<CatalogueFile> files;

    qint64 totalSize() const;
};

const QList<CatalogueEntry>& catalogue();
// nullptr when no entry has that id.
const CatalogueEntry* entryById(qint64 id);

// Entries whose name contains the keyword, letters compared without regard to case, in
// catalogue order. The empty keyword matches every entry.
QList<const CatalogueEntry*> findEntries(const QString& keyword);

// "700 B", "1.25 KB", "683.40 MB", "4.37 GB": the size text of the results list.
QString sizeText(qint64 bytes);

} // namespace zentrap::demo
