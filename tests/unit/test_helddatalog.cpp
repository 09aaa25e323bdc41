// The held datalog: columns by the widest line, no value (never a 0) for what a line lacks, 16-bit storage
// widening where a value needs it, and the date and time of each line.
#include "mainwindow/helddatalog.h"

#include <QTest>

using Lines = QVector<QVector<int>>;
Q_DECLARE_METATYPE(Lines)

namespace {

const QDate Day(2025, 3, 14);
constexpr int N = THeldDatalog::NoValue;
const QTime Noon(12, 0, 0);

void fill(THeldDatalog &held, const Lines &lines)
{
    for (int i = 0; i < lines.size(); ++i)
        held.AppendLine(Day, Noon.addSecs(i), lines.at(i));
}

} // namespace

class TestHeldDatalog : public QObject
{
    Q_OBJECT

private slots:
    // expected is by line: every line reads back with ColumnCount values.
    void columnsFollowTheWidestLine_data()
    {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<Lines>("expected");
        QTest::newRow("one line") << Lines{{12, -5, 300, 0}} << Lines{{12, -5, 300, 0}};
        QTest::newRow("a longer line adds columns without a value before it")
            << Lines{{1, 2}, {3, 4, 5, 6}, {7, 8, 9, 10}} << Lines{{1, 2, N, N}, {3, 4, 5, 6}, {7, 8, 9, 10}};
        QTest::newRow("a shorter line keeps every column")
            << Lines{{1, 2, 3}, {4}, {5, 6}} << Lines{{1, 2, 3}, {4, N, N}, {5, 6, N}};
        QTest::newRow("an empty line has no value") << Lines{{1, 2}, {}, {3}} << Lines{{1, 2}, {N, N}, {3, N}};
        QTest::newRow("a field without a value stays without one, 0 stays 0")
            << Lines{{0, N, 7}, {N, 0, N}} << Lines{{0, N, 7}, {N, 0, N}};
        QTest::newRow("values beyond 16 bits")
            << Lines{{32767, -32768}, {32768, -32769}, {INT_MAX, INT_MIN + 1}, {1, -1}, {N, -32768}}
            << Lines{{32767, -32768}, {32768, -32769}, {INT_MAX, INT_MIN + 1}, {1, -1}, {N, -32768}};
    }
    void columnsFollowTheWidestLine()
    {
        QFETCH(Lines, lines);
        QFETCH(Lines, expected);
        THeldDatalog held;
        fill(held, lines);
        QCOMPARE(held.LineCount(), expected.size());
        QCOMPARE(held.ColumnCount(), expected.first().size());
        for (int line = 0; line < expected.size(); ++line) {
            for (int column = 0; column < expected.first().size(); ++column)
                QCOMPARE(held.Value(column, line), expected.at(line).at(column));
        }
    }

    void outsideTheTableHasNoValue()
    {
        THeldDatalog held;
        QCOMPARE(held.Value(0, 0), N);
        fill(held, {{5, 6}, {7, 8}});
        for (const auto &at : {qMakePair(-1, 0), qMakePair(2, 0), qMakePair(0, -1), qMakePair(0, 2)})
            QCOMPARE(held.Value(at.first, at.second), N);
        QCOMPARE(held.LineDate(2), QString());
        QCOMPARE(held.LineTime(-1), QString());
    }

    // Long runs cross the storage's block and tile boundaries; a wide value in one place must not disturb any other
    // value, and a column that starts late (inside a tile) has no value for every line before it, value by value and
    // line by line.
    void longRunKeepsEveryValue()
    {
        THeldDatalog held;
        const int lines = 10000;
        const auto narrow = [](int i) { return i - 5000; };
        for (int i = 0; i < lines; ++i) {
            QVector<int> values{narrow(i), i % 7 == 0 ? -100000 - i : i};
            if (i >= 6000)
                values << 3 * i;
            held.AppendLine(Day, Noon, values);
        }
        QCOMPARE(held.LineCount(), lines);
        QCOMPARE(held.ColumnCount(), 3);
        int line[3];
        for (int i = 0; i < lines; ++i) {
            QCOMPARE(held.Value(0, i), narrow(i));
            QCOMPARE(held.Value(1, i), i % 7 == 0 ? -100000 - i : i);
            QCOMPARE(held.Value(2, i), i >= 6000 ? 3 * i : N);
            held.LineValues(i, line);
            QCOMPARE(QVector<int>(line, line + 3), (QVector<int>{narrow(i), held.Value(1, i), held.Value(2, i)}));
        }
    }

    void eachLineKeepsItsDateAndTime()
    {
        THeldDatalog held;
        const QList<QDateTime> moments{{QDate(2025, 3, 14), QTime(23, 59, 59, 500)},
                                       {QDate(2025, 3, 15), QTime(0, 0, 0)},
                                       {QDate(2025, 3, 14), QTime(23, 59, 59, 900)},
                                       {QDate(1999, 12, 31), QTime(7, 5, 3)}};
        for (const QDateTime &m : moments)
            held.AppendLine(m.date(), m.time(), {1});
        held.AppendLine(QDate(), QTime(), {2});
        const QStringList dates{"14-03-2025", "15-03-2025", "14-03-2025", "31-12-1999", ""};
        const QStringList times{"23:59:59", "00:00:00", "23:59:59", "07:05:03", ""};
        // Asked for out of order too, as a reader may.
        for (int pass = 0; pass < 2; ++pass) {
            for (int k = 0; k < dates.size(); ++k) {
                const int line = pass == 0 ? k : int(dates.size()) - 1 - k;
                QCOMPARE(held.LineDate(line), dates.at(line));
                QCOMPARE(held.LineTime(line), times.at(line));
            }
        }
    }

    void clearStartsAnew()
    {
        THeldDatalog held;
        fill(held, {{1, 2, 3}, {4, 5, 6}});
        QVERIFY(held.MemoryBytes() > 0);
        held.Clear();
        QCOMPARE(held.LineCount(), 0);
        QCOMPARE(held.ColumnCount(), 0);
        QCOMPARE(held.MemoryBytes(), std::size_t(0));
        QCOMPARE(held.LineDate(0), QString());
        held.AppendLine(QDate(2024, 1, 2), QTime(3, 4, 5), {9});
        QCOMPARE(held.ColumnCount(), 1);
        QCOMPARE(held.Value(0, 0), 9);
        QCOMPARE(held.LineDate(0), QStringLiteral("02-01-2024"));
        QCOMPARE(held.LineTime(0), QStringLiteral("03:04:05"));
    }
};

QTEST_GUILESS_MAIN(TestHeldDatalog)
#include "test_helddatalog.moc"
