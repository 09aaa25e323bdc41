// Reading datalog CSV files for the graph in pieces: every line but a file's trailer is data, whatever the line
// ends and wherever a piece ends; the dates and times are kept as they stand; a cancelled read says so.
#include "mainwindow/loadeddatalog.h"
#include "platform/progress.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

namespace {

// A progress that cancels once the read has reached a line.
class CancelAt : public platform::Progress
{
public:
    // m_line is the first line index at which stepTo cancels; every later index cancels too.
    explicit CancelAt(qint64 line) : platform::Progress(0), m_line(line) {}
    // The cancel comes before the step, so the step that reaches m_line already sees the cancelled
    // state. With m_line 100, stepTo(99) goes on and stepTo(100) is the first call that is
    // cancelled.
    bool stepTo(qint64 done)
    {
        if (done >= m_line)
            cancel();
        return step(done);
    }

private:
    qint64 m_line;
};

} // namespace

class TestLoadedDatalog : public QObject
{
    Q_OBJECT
private:
    // Every file the tests write goes into this one directory, and each row of lines() reuses the
    // same log.csv path.
    QTemporaryDir m_dir;
    // Gives back the full path, or an empty string when writeFile reports a failure.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        return testsupport::writeFile(path, bytes) ? path : QString();
    }

private slots:
    // Each row gives the raw bytes and, for every data line, fields 0, 1 and 2 joined by single
    // spaces. It also gives how many lines are split off as trailers and the expected LastLine.
    // The last text is kept apart only when it is the file's final line: in "trailer not last" the
    // same bytes come back as an ordinary data line.
    void lines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("data"); // each data line's field 0, date and time
        QTest::addColumn<int>("trailers");
        QTest::addColumn<QString>("last");
        // A trailer is kept whole, as one string, in Trailers rather than split into fields.
        const QByteArray trailer = ";[HeaderStart]x;p[HeaderEnd]";
        QTest::newRow("CR LF") << QByteArray("1;d1;t1;5;\r\n2;d2;t2;6;\r\n" + trailer + "\r\n")
                               << QStringList{"1 d1 t1", "2 d2 t2"} << 1 << "2;d2;t2;6;";
        QTest::newRow("LF, no last line end")
            << QByteArray("1;d1;t1;\n" + trailer) << QStringList{"1 d1 t1"} << 1 << "1;d1;t1;";
        QTest::newRow("lone CR") << QByteArray("1;d1;t1;\r2;d2;t2;\r" + trailer + "\r")
                                 << QStringList{"1 d1 t1", "2 d2 t2"} << 1 << "2;d2;t2;";
        QTest::newRow("no trailer") << QByteArray("1;d1;t1;\r\n2;d2;t2;") << QStringList{"1 d1 t1", "2 d2 t2"} << 0
                                    << "2;d2;t2;";
        QTest::newRow("trailer not last") << QByteArray(trailer + "\r\n1;d1;t1;\r\n")
                                          << QStringList{" [HeaderStart]x p[HeaderEnd]", "1 d1 t1"} << 0 << "1;d1;t1;";
        // The blank line is a data line with three empty fields, which joins to two spaces.
        // LastLine stays empty here, and lines() does not compare it because last is empty while
        // data is not.
        QTest::newRow("empty line before the trailer")
            << QByteArray("1;d1;t1;\r\n\r\n" + trailer + "\r\n") << QStringList{"1 d1 t1", "  "} << 1 << "";
        // The quotes keep the semicolon inside field 2, and they do not appear in the field's
        // value.
        QTest::newRow("quoted time") << QByteArray("1;d1;\"t;1\";\r\n" + trailer) << QStringList{"1 d1 t;1"} << 1
                                     << "1;d1;\"t;1\";";
        // Bytes that are not UTF-8 come out as the characters in the expected strings.
        QTest::newRow("code page and long texts")
            << QByteArray("1;17-12-2026 \xe9t\xe9 long;\x80;\r\n" + trailer)
            << QStringList{QStringLiteral("1 17-12-2026 \u00e9t\u00e9 long \u20ac")} << 1
            << QStringLiteral("1;17-12-2026 \u00e9t\u00e9 long;\u20ac;");
        // The three leading bytes do not reach field 0, and the rest of the file is read as UTF-8.
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF"
                                                      "1;\xC3\xA9;t;\r\n" +
                                                      trailer)
                                        << QStringList{QStringLiteral("1 \u00e9 t")} << 1
                                        << QStringLiteral("1;\u00e9;t;");
        // An empty file yields no lines and no trailers, and LastLine is compared as empty because
        // data is empty.
        QTest::newRow("empty file") << QByteArray() << QStringList{} << 0 << "";
    }
    void lines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, data);
        QFETCH(int, trailers);
        QFETCH(QString, last);
        const QString path = file(QStringLiteral("log.csv"), bytes);
        // Pieces of every size from one byte on: a line, a CR LF and a UTF-8 character split anywhere.
        for (const qint64 piece : {qint64(1), qint64(2), qint64(3), qint64(5), qint64(7), qint64(1) << 20}) {
            // With 1 << 20 the whole file fits in one piece, so the small sizes are checked
            // against a read that is never split.
            TLoadedDatalog loaded;
            loaded.PieceBytes = piece;
            platform::Progress progress(0);
            QStringList got;
            // The callback gets each data line's fields and its index. The compare inside requires
            // the indexes to run 0, 1, 2 and so on, with no gap or repeat, for every piece size.
            QVERIFY(loaded.Read({path}, 0, progress, [&](const QList<QStringView> &fields, int index) {
                QCOMPARE(index, got.size());
                got << fields.value(0).toString() + QLatin1Char(' ') + fields.value(1).toString() + QLatin1Char(' ') +
                           fields.value(2).toString();
            }));
            QCOMPARE(got, data);
            // LineCount counts data lines only; trailers are not included.
            QCOMPARE(loaded.LineCount(), data.size());
            QCOMPARE(loaded.Trailers.size(), trailers);
            // LastLine is checked when the row names one, or when there is no data at all.
            if (!last.isEmpty() || data.isEmpty())
                QCOMPARE(loaded.LastLine, last);
            for (int i = 0; i < data.size(); ++i) {
                // section(' ', 1, -2) keeps everything between the first and the last space, so a
                // date that contains spaces still matches. For example, "1 a b c" gives the date
                // "a b" and the time "c".
                QCOMPARE(loaded.Dates.value(i), data.at(i).section(QLatin1Char(' '), 1, -2));
                QCOMPARE(loaded.Times.value(i), data.at(i).section(QLatin1Char(' '), -1));
            }
            QVERIFY(loaded.Errors.isEmpty());
        }
        // CountLines is expected to count '\n' bytes plus one. The "CR LF" row has three, so it
        // gives 4, counting the trailer and the empty tail. The "lone CR" row has none, so it
        // gives 1. The empty file is skipped.
        if (!bytes.isEmpty()) {
            platform::Progress progress(0);
            QCOMPARE(TLoadedDatalog::CountLines({path}, progress), qint64(bytes.count('\n') + 1));
        }
    }

    // Files in order; one that cannot be read is named and the others are read; a cancel stops the read.
    void filesInOrder()
    {
        const QString a = file(QStringLiteral("a.csv"), "1;da;ta;\r\n");
        // b.csv ends in a trailer, which Read keeps apart from b's single data line.
        const QString b = file(QStringLiteral("b.csv"), "1;db;tb;\r\n;[HeaderStart]b[HeaderEnd]\r\n");
        const QString missing = m_dir.path() + QStringLiteral("/missing.csv");
        TLoadedDatalog loaded;
        platform::Progress progress(0);
        // Read still returns true when one file of the list cannot be read. It records an error
        // and goes on to the next file.
        QVERIFY(loaded.Read({a, missing, b}, 0, progress, [](const QList<QStringView> &, int) {}));
        QCOMPARE(loaded.LineCount(), 2);
        // FirstDate comes from the first data line of the first file read.
        QCOMPARE(loaded.FirstDate, QStringLiteral("da"));
        // Indexes carry on across files: a.csv's line is 0 and b.csv's line is 1.
        QCOMPARE(loaded.Times.value(1), QStringLiteral("tb"));
        QCOMPARE(loaded.Trailers, QStringList{";[HeaderStart]b[HeaderEnd]"});
        QCOMPARE(loaded.Errors.size(), 1);
        QVERIFY(loaded.Errors.first().contains(QStringLiteral("missing.csv")));

        // 1000 lines of 7 to 10 bytes each, read in 64-byte pieces, so the cancel falls in the
        // middle of the file.
        QByteArray many;
        for (int i = 0; i < 1000; ++i)
            many += QByteArray::number(i) + ";d;t;\r\n";
        const QString big = file(QStringLiteral("many.csv"), many);
        TLoadedDatalog cancelled;
        cancelled.PieceBytes = 64;
        CancelAt at(100);
        int seen = 0;
        // Read is given the CancelAt as its progress, and the callback steps it to each index, so
        // the cancel happens at index 100. Read then returns false. The test asserts only that
        // fewer than 1000 lines were seen, not an exact count.
        QVERIFY(!cancelled.Read({big}, 0, at, [&](const QList<QStringView> &, int index) {
            seen = index + 1;
            at.stepTo(index);
        }));
        QVERIFY(at.cancelled());
        QVERIFY(seen < 1000);
    }

    // Read on a thread of its own, as F3 reads: the UI thread waits in the progress, which the read's end wakes,
    // and a cancel there stops the read at its next line.
    void readOnAThreadOfItsOwn()
    {
        QByteArray many;
        for (int i = 0; i < 1000; ++i)
            many += QByteArray::number(i) + ";d;t;\r\n";
        const QString big = file(QStringLiteral("thread.csv"), many);
        TLoadedDatalog loaded;
        loaded.PieceBytes = 64;
        // stop is set by the waiting side when await returns false, finished is set by the reader
        // after Read returns, and done is the last line reported. All three are atomic because two
        // threads touch them.
        std::atomic<bool> stop{false}, finished{false};
        std::atomic<qint64> done{0};
        bool whole = true;
        std::thread reader([&] {
            // A callable stands in for the Progress object here: Read gives it the line reached,
            // and a false return stops the read.
            const auto going = [&](qint64 line) {
                done = line;
                // Held at line 100, the waiting side woken, until it has cancelled.
                if (line == 100)
                    platform::Progress::wake();
                while (line >= 100 && !stop)
                    std::this_thread::yield();
                return !stop;
            };
            // whole is expected to be false, because going returned false once stop was set.
            whole = loaded.Read({big}, 0, going, [](const QList<QStringView> &, int) {});
            finished = true;
            platform::Progress::wake();
        });
        platform::Progress progress(1000);
        bool waited = true;
        // Once done reaches 100 the progress is cancelled, and await returns false. That sets
        // stop, which frees the reader; the reader then sets finished and wakes this loop for the
        // last time.
        while (!finished) {
            if (done >= 100)
                progress.cancel();
            waited = progress.await(done);
            if (!waited)
                stop = true;
        }
        reader.join();
        QVERIFY(!waited);
        QVERIFY(!whole);
        QVERIFY(loaded.LineCount() >= 100 && loaded.LineCount() < 1000);
    }

    void shortTexts()
    {
        TShortTexts texts;
        // Lengths 0, 11 and 12 and a character outside Latin-1 all have to come back unchanged.
        const QStringList given{"17-12-2026", "13:05:09", "", "exactly11ch", "twelve chars", QStringLiteral("\u20ac1")};
        for (const QString &t : given)
            texts.append(t);
        QCOMPARE(texts.size(), given.size());
        for (int i = 0; i < given.size(); ++i)
            QCOMPARE(texts.value(i), given.at(i));
        // An index outside the range gives an empty string rather than failing.
        QVERIFY(texts.value(-1).isEmpty() && texts.value(given.size()).isEmpty());
        // After truncate, append carries on at index 3, so the earlier entries 3 to 5 are gone.
        texts.truncate(3);
        QCOMPARE(texts.size(), 3);
        texts.append(QStringLiteral("again"));
        QCOMPARE(texts.value(3), QStringLiteral("again"));
        texts.clear();
        QVERIFY(texts.isEmpty());
    }
};

QTEST_MAIN(TestLoadedDatalog)
#include "test_loadeddatalog.moc"
