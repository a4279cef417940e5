/*
 * Builds a fixed, made-up download catalogue in memory and answers lookups on it by id and by
 * keyword. Each title in the table is crossed with the three variants of its kind, and each
 * pairing becomes one entry with its own files. File sizes and hashes are computed from the file
 * names, so no archive has to exist behind them. The list is built on first use and kept until the
 * program ends; lookups hand out pointers into it, so it must stay unmodified. Ids follow table
 * order, so inserting or moving a title renumbers the entries after it.
 */
#include "catalogue.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <array>
#include <vector>

namespace zentrap::demo {
namespace {

// Selects the variant set in variantsOf. A new kind needs a set of its own and a case there, or it
// falls through to the system images.
enum class Kind { Film, Book, Music, Software, Course, System };

// One row of the table. The text is UTF-8 and is decoded with fromUtf8 wherever a name is built.
struct Title {
    const char* chinese;
    const char* english;
    // With 0 the year is left out of both the display name and the file names.
    int year; // 0: none
    Kind kind;
};

// Chinese name, English name (also the file-name stem), year.
constexpr Title kTitles[] = {
    // Open movies and public-domain films
    {"大雄兔", "Big Buck Bunny", 2008, Kind::Film},
    {"辛特尔", "Sintel", 2010, Kind::Film},
    {"大象之梦", "Elephants Dream", 2006, Kind::Film},
    {"钢铁之泪", "Tears of Steel", 2012, Kind::Film},
    {"宇宙洗衣店", "Cosmos Laundromat", 2015, Kind::Film},
    {"春", "Spring", 2019, Kind::Film},
    {"特工327", "Agent 327", 2017, Kind::Film},
    {"大都会", "Metropolis", 1927, Kind::Film},
    {"诺斯费拉图", "Nosferatu", 1922, Kind::Film},
    {"将军号", "The General", 1926, Kind::Film},
    {"卡里加利博士的小屋", "The Cabinet of Dr Caligari", 1920, Kind::Film},
    {"月球旅行记", "A Trip to the Moon", 1902, Kind::Film},
    {"火车大劫案", "The Great Train Robbery", 1903, Kind::Film},
    {"淘金记", "The Gold Rush", 1925, Kind::Film},
    {"战舰波将金号", "Battleship Potemkin", 1925, Kind::Film},
    {"安达鲁之犬", "Un Chien Andalou", 1929, Kind::Film},
    {"持摄影机的人", "Man with a Movie Camera", 1929, Kind::Film},
    {"寻子遇仙记", "The Kid", 1921, Kind::Film},
    {"船长二世", "Steamboat Bill Jr", 1928, Kind::Film},
    {"活死人之夜", "Night of the Living Dead", 1968, Kind::Film},
    {"神女", "The Goddess", 1934, Kind::Film},
    {"渔光曲", "Song of the Fishermen", 1934, Kind::Film},
    {"马路天使", "Street Angel", 1937, Kind::Film},
    {"小城之春", "Spring in a Small Town", 1948, Kind::Film},
    // Public-domain books
    {"西游记", "Journey to the West", 0, Kind::Book},
    {"红楼梦", "Dream of the Red Chamber", 0, Kind::Book},
    {"三国演义", "Romance of the Three Kingdoms", 0, Kind::Book},
    {"水浒传", "Water Margin", 0, Kind::Book},
    {"孙子兵法", "The Art of War", 0, Kind::Book},
    {"论语", "The Analects", 0, Kind::Book},
    {"道德经", "Tao Te Ching", 0, Kind::Book},
    {"史记", "Records of the Grand Historian", 0, Kind::Book},
    {"诗经", "Book of Songs", 0, Kind::Book},
    {"聊斋志异", "Strange Tales from a Chinese Studio", 0, Kind::Book},
    {"唐诗三百首", "Three Hundred Tang Poems", 0, Kind::Book},
    {"儒林外史", "The Scholars", 0, Kind::Book},
    {"资治通鉴", "Comprehensive Mirror in Aid of Governance", 0, Kind::Book},
    {"呐喊", "Call to Arms", 1923, Kind::Book},
    {"彷徨", "Wandering", 1926, Kind::Book},
    {"朝花夕拾", "Dawn Blossoms Plucked at Dusk", 1928, Kind::Book},
    {"哈姆雷特", "Hamlet", 0, Kind::Book},
    {"傲慢与偏见", "Pride and Prejudice", 1813, Kind::Book},
    {"爱丽丝梦游仙境", "Alice in Wonderland", 1865, Kind::Book},
    {"福尔摩斯探案集", "The Adventures of Sherlock Holmes", 1892, Kind::Book},
    {"堂吉诃德", "Don Quixote", 0, Kind::Book},
    {"战争与和平", "War and Peace", 1869, Kind::Book},
    {"双城记", "A Tale of Two Cities", 1859, Kind::Book},
    {"鲁滨逊漂流记", "Robinson Crusoe", 1719, Kind::Book},
    {"格林童话", "Grimms Fairy Tales", 1812, Kind::Book},
    {"物种起源", "On the Origin of Species", 1859, Kind::Book},
    {"几何原本", "Euclids Elements", 0, Kind::Book},
    // Music whose composers died long ago
    {"贝多芬第九交响曲", "Beethoven Symphony No 9", 0, Kind::Music},
    {"莫扎特安魂曲", "Mozart Requiem", 0, Kind::Music},
    {"巴赫哥德堡变奏曲", "Bach Goldberg Variations", 0, Kind::Music},
    {"肖邦夜曲全集", "Chopin Nocturnes", 0, Kind::Music},
    {"维瓦尔第四季", "Vivaldi The Four Seasons", 0, Kind::Music},
    {"柴可夫斯基天鹅湖", "Tchaikovsky Swan Lake", 0, Kind::Music},
    {"德沃夏克自新大陆", "Dvorak From the New World", 0, Kind::Music},
    {"德彪西月光", "Debussy Clair de Lune", 0, Kind::Music},
    {"舒伯特鳟鱼五重奏", "Schubert Trout Quintet", 0, Kind::Music},
    {"亨德尔弥赛亚", "Handel Messiah", 0, Kind::Music},
    {"勃拉姆斯匈牙利舞曲", "Brahms Hungarian Dances", 0, Kind::Music},
    {"二泉映月", "Erquan Yingyue", 0, Kind::Music},
    {"高山流水", "High Mountains and Flowing Water", 0, Kind::Music},
    {"春江花月夜", "Spring River Flower Moon Night", 0, Kind::Music},
    {"十面埋伏", "Ambush from Ten Sides", 0, Kind::Music},
    {"阳关三叠", "Three Variations on Yangguan", 0, Kind::Music},
    {"平湖秋月", "Autumn Moon over the Calm Lake", 0, Kind::Music},
    // Free software
    {"办公套件", "LibreOffice 7.6.4", 0, Kind::Software},
    {"图像编辑器", "GIMP 2.10.36", 0, Kind::Software},
    {"矢量绘图", "Inkscape 1.3.2", 0, Kind::Software},
    {"三维创作", "Blender 4.0.2", 0, Kind::Software},
    {"媒体播放器", "VLC 3.0.20", 0, Kind::Software},
    {"网页浏览器", "Firefox 121.0", 0, Kind::Software},
    {"压缩工具", "7-Zip 23.01", 0, Kind::Software},
    {"音频编辑", "Audacity 3.4.2", 0, Kind::Software},
    {"数字绘画", "Krita 5.2.2", 0, Kind::Software},
    {"录屏直播", "OBS Studio 30.0", 0, Kind::Software},
    {"视频剪辑", "Kdenlive 23.08", 0, Kind::Software},
    {"邮件客户端", "Thunderbird 115.6", 0, Kind::Software},
    {"文件传输", "FileZilla 3.66.4", 0, Kind::Software},
    {"文本编辑器", "Notepad++ 8.6", 0, Kind::Software},
    {"编程环境", "Python 3.12.1", 0, Kind::Software},
    {"版本控制", "Git 2.43.0", 0, Kind::Software},
    {"集成开发环境", "Qt Creator 12.0", 0, Kind::Software},
    {"密码管理", "KeePassXC 2.7.6", 0, Kind::Software},
    {"视频编辑", "Shotcut 23.12", 0, Kind::Software},
    {"视频转码", "HandBrake 1.7.2", 0, Kind::Software},
    {"下载工具", "qBittorrent 4.6.2", 0, Kind::Software},
    {"排版软件", "Scribus 1.6.1", 0, Kind::Software},
    {"三维建模", "FreeCAD 0.21.2", 0, Kind::Software},
    {"打谱软件", "MuseScore 4.2", 0, Kind::Software},
    // Open courseware
    {"线性代数", "MIT 18.06 Linear Algebra", 0, Kind::Course},
    {"算法导论", "MIT 6.006 Introduction to Algorithms", 0, Kind::Course},
    {"单变量微积分", "MIT 18.01 Single Variable Calculus", 0, Kind::Course},
    {"经典力学", "MIT 8.01 Classical Mechanics", 0, Kind::Course},
    {"计算机科学导论", "Harvard CS50", 0, Kind::Course},
    {"有机化学", "Yale CHEM 125 Organic Chemistry", 0, Kind::Course},
    {"博弈论", "Yale ECON 159 Game Theory", 0, Kind::Course},
    {"心理学导论", "Yale PSYC 110 Introduction to Psychology", 0, Kind::Course},
    {"编程方法学", "Stanford CS106A Programming Methodology", 0, Kind::Course},
    {"机器学习", "Stanford CS229 Machine Learning", 0, Kind::Course},
    // Operating-system images
    {"Debian 操作系统", "Debian 12.4 bookworm", 0, Kind::System},
    {"Ubuntu 长期支持版", "Ubuntu 22.04.3 LTS", 0, Kind::System},
    {"Fedora 工作站", "Fedora 39 Workstation", 0, Kind::System},
    {"openSUSE 稳定版", "openSUSE Leap 15.5", 0, Kind::System},
    {"Linux Mint 桌面版", "Linux Mint 21.2", 0, Kind::System},
    {"FreeBSD 操作系统", "FreeBSD 14.0", 0, Kind::System},
    {"Arch Linux 安装镜像", "Arch Linux 2024.01.01", 0, Kind::System},
    {"深度操作系统", "deepin 20.9", 0, Kind::System},
    {"开放麒麟", "openKylin 1.0.1", 0, Kind::System},
};

// The size range of one file, both ends included. fileOf divides by maxBytes - minBytes + 1, so
// maxBytes must not be below minBytes; equal bounds give a fixed size.
struct FileShape {
    const char* suffix; // appended to the stem, starting with "."
    qint64 minBytes;
    qint64 maxBytes;
};

// One way a title is offered. It becomes one catalogue entry, and its files are listed together
// under that entry. Suffixes must differ across the variants of a kind, because two files with the
// same full name would be drawn from the same seed.
struct Variant {
    const char* label; // shown after the title
    std::vector<FileShape> files;
};

// Typed as qint64 so that the products below are computed in 64 bits: 8 * kGB is 8589934592, which
// a 32-bit int cannot hold.
constexpr qint64 kKB = 1024;
constexpr qint64 kMB = 1024 * kKB;
constexpr qint64 kGB = 1024 * kMB;

// Returns a reference to tables that are built once and live until the program ends, so callers
// may keep it. They are static const and not constexpr because each variant holds a std::vector.
const std::array<Variant, 3>& variantsOf(Kind kind)
{
    // The outer double braces open the std::array and the plain array inside it. The size is fixed
    // at three: a set written with fewer variants would still compile, its remaining slots having
    // a null label and no files.
    static const std::array<Variant, 3> film{{
        {"1080p BluRay x264", {{".1080p.BluRay.x264.mkv", 4 * kGB, 8 * kGB}}},
        {"DVDRip 双CD", {{".DVDRip.CD1.rmvb", 350 * kMB, 700 * kMB}, {".DVDRip.CD2.rmvb", 350 * kMB, 700 * kMB}}},
        {"720p WEB-DL 中英字幕", {{".720p.WEB-DL.mp4", 1200 * kMB, 3500 * kMB}}},
    }};
    static const std::array<Variant, 3> book{{
        {"TXT 全本", {{".txt", 300 * kKB, 6 * kMB}}},
        {"EPUB 精校版", {{".epub", 500 * kKB, 12 * kMB}}},
        {"PDF 扫描版", {{".pdf", 8 * kMB, 120 * kMB}}},
    }};
    // The two files of the first variant have very different ranges, which is why bounds belong to
    // the file and not to the variant.
    static const std::array<Variant, 3> music{{
        {"APE 整轨+CUE", {{".ape", 250 * kMB, 600 * kMB}, {".cue", 1 * kKB, 4 * kKB}}},
        {"MP3 320K", {{".MP3.320K.zip", 80 * kMB, 200 * kMB}}},
        {"FLAC 24bit 双碟", {{".FLAC.24bit.Disc1.zip", 500 * kMB, 1200 * kMB}, {".FLAC.24bit.Disc2.zip", 500 * kMB, 1200 * kMB}}},
    }};
    static const std::array<Variant, 3> software{{
        {"Windows 64位 安装版", {{".Win64.Setup.exe", 20 * kMB, 400 * kMB}}},
        {"Linux x86_64", {{".Linux.x86_64.tar.gz", 20 * kMB, 400 * kMB}}},
        {"便携版 Portable", {{".Portable.zip", 15 * kMB, 300 * kMB}}},
    }};
    static const std::array<Variant, 3> course{{
        {"第01-03讲", {{".E01.mp4", 150 * kMB, 600 * kMB}, {".E02.mp4", 150 * kMB, 600 * kMB}, {".E03.mp4", 150 * kMB, 600 * kMB}}},
        {"第04-06讲", {{".E04.mp4", 150 * kMB, 600 * kMB}, {".E05.mp4", 150 * kMB, 600 * kMB}, {".E06.mp4", 150 * kMB, 600 * kMB}}},
        {"讲义 PDF", {{".Notes.pdf", 5 * kMB, 60 * kMB}}},
    }};
    static const std::array<Variant, 3> system{{
        {"amd64 DVD 安装镜像", {{".amd64.DVD.iso", 3500 * kMB, 4700 * kMB}}},
        {"i386 CD 安装镜像", {{".i386.CD.iso", 600 * kMB, 700 * kMB}}},
        {"源码 DVD1-2", {{".source.DVD1.iso", 4000 * kMB, 4700 * kMB}, {".source.DVD2.iso", 4000 * kMB, 4700 * kMB}}},
    }};
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // without a case. System leaves the switch and is served by the return after it, which also
    // gives every path a value.
    switch (kind) {
    case Kind::Film: return film;
    case Kind::Book: return book;
    case Kind::Music: return music;
    case Kind::Software: return software;
    case Kind::Course: return course;
    case Kind::System: break;
    }
    return system;
}

// "大雄兔.Big.Buck.Bunny.2008": the start of every file name of a title.
QString stemOf(const Title& title)
{
    QString stem = QString::fromUtf8(title.chinese) + u'.' + QString::fromUtf8(title.english);
    if (title.year)
        stem += u'.' + QString::number(title.year);
    // Done last so that spaces inside the Chinese name are covered too: "Debian 操作系统" starts the
    // stem as "Debian.操作系统.".
    stem.replace(u' ', u'.');
    return stem;
}

// Gives, for example, "大雄兔 Big Buck Bunny (2008) [1080p BluRay x264]". This is the text
// findEntries searches, so a change of format changes what keywords match.
QString displayNameOf(const Title& title, const Variant& variant)
{
    QString name = QString::fromUtf8(title.chinese) + u' ' + QString::fromUtf8(title.english);
    if (title.year)
        name += QStringLiteral(" (%1)").arg(title.year);
    return name + QStringLiteral(" [") + QString::fromUtf8(variant.label) + u']';
}

// Sizes and hashes follow from the file name, so the catalogue is the same on every run.
CatalogueFile fileOf(const QString& name, const FileShape& shape)
{
    const QByteArray seed = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    // Takes the first 8 of the 16 digest bytes in a stated byte order, so the number is the same
    // on every machine.
    const quint64 draw = qFromBigEndian<quint64>(seed.constData());
    CatalogueFile file;
    file.name = name;
    // The remainder is taken unsigned so that it cannot be negative. For the ".cue" file, 1024 to
    // 4096 bytes, the divisor is 3073, the remainder 0 to 3072, and the size therefore 1024 to
    // 4096.
    file.size = shape.minBytes + qint64(draw % quint64(shape.maxBytes - shape.minBytes + 1));
    // Hashes the text "name|size", not any file contents, into 32 uppercase hex digits. The size
    // has to be set before this step.
    file.hash = QCryptographicHash::hash(QByteArray(name.toUtf8() + '|' + QByteArray::number(file.size)),
                                        QCryptographicHash::Md4)
                    .toHex()
                    .toUpper();
    return file;
}

QList<CatalogueEntry> buildCatalogue()
{
    QList<CatalogueEntry> entries;
    for (const Title& title : kTitles) {
        const QString stem = stemOf(title);
        for (const Variant& variant : variantsOf(title.kind)) {
            CatalogueEntry entry;
            // Taken before the append, so ids run from 1 without gaps: the second title, Sintel,
            // gets 4, 5 and 6. entryById relies on this.
            entry.id = int(entries.size()) + 1;
            entry.name = displayNameOf(title, variant);
            for (const FileShape& shape : variant.files)
                entry.files.append(fileOf(stem + QString::fromUtf8(shape.suffix), shape));
            entries.append(entry);
        }
    }
    return entries;
}

} // namespace

// Summed in 64 bits: two FLAC discs of up to 1200 MB each can pass the 32-bit signed limit. An
// entry without files gives 0.
qint64 CatalogueEntry::totalSize() const
{
    qint64 total = 0;
    for (const CatalogueFile& file : files)
        total += file.size;
    return total;
}

const QList<CatalogueEntry>& catalogue()
{
    // Initialised by the first call, which the language makes thread-safe; later calls return the
    // same list, so addresses of entries stay valid.
    static const QList<CatalogueEntry> entries = buildCatalogue();
    return entries;
}

// Finds the entry by position instead of searching: id 4 is at index 3. Returns null for zero,
// negative ids and ids past the end, so callers must check.
const CatalogueEntry* entryById(qint64 id)
{
    const QList<CatalogueEntry>& entries = catalogue();
    // Compared at full 64-bit width, before the conversion to an index.
    if (id < 1 || id > entries.size())
        return nullptr;
    return &entries[qsizetype(id - 1)];
}

// Returns matches in catalogue order; the pointers belong to the catalogue and must not be
// deleted.
QList<const CatalogueEntry*> findEntries(const QString& keyword)
{
    QList<const CatalogueEntry*> found;
    for (const CatalogueEntry& entry : catalogue()) {
        // Only the display name is searched, label and year included, not the file names: "big
        // buck" finds three entries, "Big.Buck" none. An empty keyword is contained in every name
        // and returns the whole catalogue.
        if (entry.name.contains(keyword, Qt::CaseInsensitive))
            found.append(&entry);
    }
    return found;
}

// Uses units of 1024 with two decimals, except for plain bytes: 1023 gives "1023 B" and 1536 gives
// "1.50 KB". GB is the largest unit, so bigger values just grow in front of it. QString::number
// writes a decimal point whatever the locale.
QString sizeText(qint64 bytes)
{
    if (bytes < kKB)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < kMB)
        return QString::number(double(bytes) / double(kKB), 'f', 2) + QStringLiteral(" KB");
    if (bytes < kGB)
        return QString::number(double(bytes) / double(kMB), 'f', 2) + QStringLiteral(" MB");
    return QString::number(double(bytes) / double(kGB), 'f', 2) + QStringLiteral(" GB");
}

} // namespace zentrap::demo
