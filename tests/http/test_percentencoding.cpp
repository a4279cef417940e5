#include "http/percentencoding.h"

#include <QtTest>

using namespace zentrap;

class TestPercentEncoding : public QObject {
    Q_OBJECT
private slots:
    void percentEncode_data();
    void percentEncode();
    void encodeLoginField_data();
    void encodeLoginField();
    void emptyTextStaysEmpty();
};

void TestPercentEncoding::percentEncode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("keepSafe");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("chinese") << QByteArray("\xD6\xD0") << false << QByteArray("%E4%B8%AD");
    QTest::newRow("letters digits blank escaped") << QByteArray("ab 1") << false << QByteArray("%61%62%20%31");
    QTest::newRow("keep safe") << QByteArray("a-b c/1") << true << QByteArray("a-b%20c/1");
    QTest::newRow("tab has two digits") << QByteArray("\t") << false << QByteArray("%09");
    QTest::newRow("upper-case hex") << QByteArray("\x80") << true << QByteArray("%E2%82%AC"); // the euro sign of cp936
    QTest::newRow("keep safe range edges") << QByteArray("+,9:@AZ[`az{") << true << QByteArray("%2B,9%3A%40AZ%5B%60az%7B");
}

void TestPercentEncoding::percentEncode()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, keepSafe);
    QFETCH(QByteArray, expected);
    QCOMPARE(http::percentEncode(Text(input), keepSafe), expected);
}

void TestPercentEncoding::encodeLoginField_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("underscore and dot") << QByteArray("a_b.c") << QByteArray("a%5Fb%2Ec");
    QTest::newRow("hash") << QByteArray("a#b") << QByteArray("a%23b");
    QTest::newRow("blank stays") << QByteArray("a b") << QByteArray("a b");
    QTest::newRow("chinese") << QByteArray("\xD5\xC5") << QByteArray("%E5%BC%A0");
    QTest::newRow("cr lf tab") << QByteArray("\r\n\t") << QByteArray("%0D%0A%09");
    QTest::newRow("other control stays") << QByteArray("\x01\x7F") << QByteArray("\x01\x7F");
    QTest::newRow("letters digits") << QByteArray("Az09") << QByteArray("Az09");
    QTest::newRow("all reserved ascii")
        << QByteArray("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~")
        << QByteArray("%21%22%23%24%25%26%27%28%29%2A%2B%2C%2D%2E%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%5F%60%7B%7C%7D%7E");
    QTest::newRow("lone lead byte at end") << QByteArray("a\xD6") << QByteArray("a%EF%BF%BD"); // the replacement character
}

void TestPercentEncoding::encodeLoginField()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(http::encodeLoginField(Text(input)), expected);
}

void TestPercentEncoding::emptyTextStaysEmpty()
{
    QCOMPARE(http::percentEncode({}), QByteArray());
    QCOMPARE(http::encodeLoginField({}), QByteArray());
}

QTEST_GUILESS_MAIN(TestPercentEncoding)
#include "test_percentencoding.moc"
