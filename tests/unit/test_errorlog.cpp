// The device error log's decoding: one entry from its two words, and the page's lines from the answers' text.
#include "mainwindow/errorlog.h"

#include <QTest>

class TestErrorLog : public QObject
{
    Q_OBJECT
private slots:
    // A and B are the entry's two words passed as ints, so a word can arrive in signed form, as in
    // the negative A of the first row.
    void decodeEntry_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("text");
        QTest::newRow("seeded entry, signed A") << -20072 << 10905 << "Time 07:05 Date 03/11 2024 Errornumber 12 ON";
        QTest::newRow("B 0") << -20072 << 0 << "Time 00:00 Date 03/11 2024 Errornumber 00 OFF";
        // With both words 0 the year is 2000, and with A = 127 it is 2127, so the year is 2000
        // plus a part of A. The day and month are printed as they are, even as 00/00.
        QTest::newRow("both 0") << 0 << 0 << "Time 00:00 Date 00/00 2000 Errornumber 00 OFF";
        QTest::newRow("hours above 23") << 6041 << 65408 + 127 << "Time 42:35 Date 15/01 2025 Errornumber 63 ON";
        // B = -30581 is the signed form of 34955 and decodes to its own time, number and state. It
        // does not match the row with B = 65535.
        QTest::newRow("unsigned B as signed") << 6041 << -30581 << "Time 22:45 Date 15/01 2025 Errornumber 05 ON";
        QTest::newRow("year 127") << 127 << 2 << "Time 00:00 Date 00/00 2127 Errornumber 01 OFF";
    }

    void decodeEntry()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QString, text);
        QCOMPARE(ErrorLog::DecodeEntry(a, b), text);
    }

    void pageLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<QStringList>("lines");
        // The fixed moment handed to PageLines comes back as the page's first line in this form.
        const QString date = QStringLiteral("03-11-2024 07:05:09");
        // Empty text gives no lines at all, not even the date line.
        QTest::newRow("empty text: no date line") << QString() << false << QStringList();
        QTest::newRow("one entry") << "-20072;10905;" << false
                                   << QStringList{date, "Number1 Time 07:05 Date 03/11 2024 Errornumber 12 ON"};
        // The values split into halves, with A words first and B words second. Entry i pairs value
        // i with value i + 3 here. With debug set, each entry is preceded by a line showing its
        // raw pair.
        QTest::newRow("six values pair 1-4, 2-5, 3-6") << "1;2;3;4;5;6;" << true
                                                       << QStringList{date,
                                                                      "DataValues for calculation -> MoDy 1 MinErr 4",
                                                                      "Number1 " + ErrorLog::DecodeEntry(1, 4),
                                                                      "DataValues for calculation -> MoDy 2 MinErr 5",
                                                                      "Number2 " + ErrorLog::DecodeEntry(2, 5),
                                                                      "DataValues for calculation -> MoDy 3 MinErr 6",
                                                                      "Number3 " + ErrorLog::DecodeEntry(3, 6)};
        // With five values only two entries are made: 1 pairs with 4, 2 pairs with 5, and the
        // third A word is dropped.
        QTest::newRow("odd count: the last A word has no B word")
            << "1;2;3;4;5;" << false
            << QStringList{date, "Number1 " + ErrorLog::DecodeEntry(1, 4), "Number2 " + ErrorLog::DecodeEntry(2, 5)};
        // The debug line shows "x" as written, but the entry decodes it as 0.
        QTest::newRow("no integer counts as 0")
            << "x;10905;" << true
            << QStringList{date, "DataValues for calculation -> MoDy x MinErr 10905",
                           "Number1 " + ErrorLog::DecodeEntry(0, 10905)};
        // A single value makes no pair, so only the date line remains.
        QTest::newRow("one value: no entry") << "5;" << false << QStringList{date};
    }

    void pageLines()
    {
        QFETCH(QString, text);
        QFETCH(bool, debug);
        QFETCH(QStringList, lines);
        QCOMPARE(ErrorLog::PageLines(text, debug, QDateTime(QDate(2024, 11, 3), QTime(7, 5, 9))), lines);
    }

    // One 40-register answer: 20 A words and 20 B words, not 21 and 19 (the text after the last ";" is no value).
    void fortyRegisterAnswer()
    {
        QString text;
        for (int i = 0; i < 40; ++i)
            text += QString::number(i < 20 ? 100 + i : 200 + i) + QLatin1Char(';');
        QCOMPARE(ErrorLog::Values(text).size(), 40);
        const QStringList lines = ErrorLog::PageLines(text, false, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
        // The date line plus 20 entries gives 21 lines.
        QCOMPARE(lines.size(), 21);
        // Entry 1 pairs the first A (100) with the first B (220), and entry 20 pairs 119 with 239.
        QCOMPARE(lines.at(1), "Number1 " + ErrorLog::DecodeEntry(100, 220));
        QCOMPARE(lines.at(20), "Number20 " + ErrorLog::DecodeEntry(119, 239));
    }
};

QTEST_GUILESS_MAIN(TestErrorLog)
#include "test_errorlog.moc"
