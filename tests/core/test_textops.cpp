#include "core/textops.h"

#include <QtTest>

using namespace zentrap;

class TestTextOps : public QObject {
    Q_OBJECT
private slots:
    void textBetween_data();
    void textBetween();
    void containsNoCase_data();
    void containsNoCase();
};

void TestTextOps::textBetween_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("example") << QByteArray("x>0/17<y") << QByteArray(">0/") << QByteArray("<") << QByteArray("17");
    QTest::newRow("first missing") << QByteArray("abc") << QByteArray("x") << QByteArray("c") << QByteArray();
    QTest::newRow("value") << QByteArray("k=5;") << QByteArray("k=") << QByteArray(";") << QByteArray("5");
    QTest::newRow("second missing") << QByteArray("k=5") << QByteArray("k=") << QByteArray(";") << QByteArray();
    QTest::newRow("empty first marker") << QByteArray("abc") << QByteArray() << QByteArray("c") << QByteArray("ab");
    QTest::newRow("second searched after first") << QByteArray("c a=1c") << QByteArray("a=") << QByteArray("c")
                                                 << QByteArray("1");
    QTest::newRow("case-sensitive") << QByteArray("K=1;k=2;") << QByteArray("k=") << QByteArray(";")
                                    << QByteArray("2");
    QTest::newRow("adjacent markers") << QByteArray("ab") << QByteArray("a") << QByteArray("b") << QByteArray();
    QTest::newRow("GBK bytes counted as bytes")
        << QByteArray("\xD6\xD0=\xCE\xC4;") << QByteArray("\xD6\xD0=") << QByteArray(";") << QByteArray("\xCE\xC4");
}

void TestTextOps::textBetween()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QByteArray, expected);
    QCOMPARE(zentrap::textBetween(Text(text), Text(first), Text(second)), expected);
}

void TestTextOps::containsNoCase_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<bool>("contained");
    QTest::newRow("other case") << QByteArray("accept-language: en") << QByteArray("Accept") << true;
    QTest::newRow("absent") << QByteArray("Referer: x") << QByteArray("Accept") << false;
    QTest::newRow("with colon and blank") << QByteArray("Accept-Language: en") << QByteArray("Accept: ") << false;
    QTest::newRow("empty word") << QByteArray("x") << QByteArray() << true;
}

void TestTextOps::containsNoCase()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, word);
    QFETCH(bool, contained);
    QCOMPARE(zentrap::containsNoCase(Text(text), std::string_view(word.constData(), size_t(word.size()))), contained);
}

QTEST_GUILESS_MAIN(TestTextOps)
#include "test_textops.moc"
