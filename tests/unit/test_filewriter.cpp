// The checked writer every file goes through: each kind of file of the programs, on a full disk, in a folder that
// cannot be written and in a folder that is gone, keeps the older file byte for byte, leaves no temporary file and
// says which file was not written and why. A full disk, and a read-only folder where the test's user writes
// anywhere (root), are the writer's planted faults; a folder that chmod makes read-only is a real one.
#include "link/modbuspanel.h"
#include "mainwindow/datalogcsv.h"
#include "mainwindow/helddatalog.h"
#include "platform/filewriter.h"
#include "platform/inifile.h"
#include "platform/pdfdocument.h"
#include "platform/scope.h"
#include "platform/textfile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <functional>
#include <unistd.h>

using namespace platform;

namespace {

using Write = std::function<bool(const QString &path, QString *error)>;

struct Kind
{
    const char *name;
    QByteArray older; // what the file held before; a kind's write changes it
    Write write;
};

THeldDatalog &heldLines()
{
    static THeldDatalog held;
    if (held.LineCount() == 0) {
        // Enough lines that the chunked save writes more than once.
        for (int i = 0; i < 40000; ++i)
            held.AppendLine(QDate(2026, 12, 14), QTime(0, 0).addSecs(i % 86400), {i, -i, 300, 0});
    }
    return held;
}

QList<Kind> kinds()
{
    const QByteArray ini = "; the profile\r\n[VisibleGraph]\r\ngraph 0=1\r\ngraph 1=1\r\n";
    return {
        {"setpoint, result, error-log file, event and debug log (text lines)", "Name;Value;\r\nSupply;100;\r\n",
         [](const QString &path, QString *error) {
             return writeTextLines(path, {QStringLiteral("Name;Value;"), QStringLiteral("Supply;200;")}, error);
         }},
        {"text as it stands", "13:05:09 first\r\n",
         [](const QString &path, QString *error) { return writeTextFile(path, QStringLiteral("other\r\n"), error); }},
        {"appended lines", "line 1\r\n",
         [](const QString &path, QString *error) { return appendTextLines(path, {QStringLiteral("line 2")}, error); }},
        {"profile write-back (ini)", ini,
         [](const QString &path, QString *error) {
             IniFile profile(path);
             const bool ok =
                 profile.writeString(QStringLiteral("VisibleGraph"), QStringLiteral("graph 1"), QStringLiteral("0"));
             if (error)
                 *error = profile.lastError();
             return ok;
         }},
        {"graph export (csv)", "1;2;3\r\n",
         [](const QString &path, QString *error) { return DatalogCsv::WriteFile(path, "4;5;6\r\n", error); }},
        {"datalog (chunked save)", "1;14-12-2026;00:00:00;0;\r\n",
         [](const QString &path, QString *error) {
             return DatalogCsv::Save(path, heldLines(), heldLines().LineCount(), QStringLiteral(";[HeaderStart]"),
                                     error);
         }},
        {"graph picture (jpeg)", "\xFF\xD8 older picture",
         [](const QString &path, QString *error) {
             Scope scope;
             scope.resize(200, 100);
             return scope.saveJpeg(path, error);
         }},
        {"report (pdf)", "%PDF-older",
         [](const QString &path, QString *error) {
             QtPdfDocument pdf;
             const bool drawn = pdf.SetPageSize(QStringLiteral("A4")) && pdf.SetOrigin(1) &&
                                pdf.DrawText(10, 10, QStringLiteral("Servicebericht"));
             const bool saved = drawn && pdf.SaveToFile(path);
             if (error)
                 *error = pdf.SaveError();
             return saved;
         }},
    };
}

enum class Fault
{
    FullDisk,
    FullDiskAtFlush,
    ReadOnlyFolder,
    FolderGone,
};

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

class TestFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { clearWriteFault(); }

    // Each kind writes, unharmed, where nothing fails: the table below tests writes that can succeed.
    void everyKindWrites()
    {
        for (const Kind &kind : kinds()) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("file"));
            QVERIFY(testsupport::writeFile(path, kind.older));
            QString error;
            QVERIFY2(kind.write(path, &error), qPrintable(QStringLiteral("%1: %2").arg(kind.name, error)));
            QVERIFY2(testsupport::readFile(path) != kind.older, kind.name);
            QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("file")});
        }
    }

    void failedWriteKeepsTheOlderFile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("faultNumber");
        const QList<Kind> all = kinds();
        for (int k = 0; k < all.size(); ++k) {
            QTest::addRow("%s, full disk", all.at(k).name) << k << int(Fault::FullDisk);
            QTest::addRow("%s, full disk at the flush", all.at(k).name) << k << int(Fault::FullDiskAtFlush);
            QTest::addRow("%s, read-only folder", all.at(k).name) << k << int(Fault::ReadOnlyFolder);
            QTest::addRow("%s, folder gone", all.at(k).name) << k << int(Fault::FolderGone);
        }
    }
    void failedWriteKeepsTheOlderFile()
    {
        QFETCH(int, kind);
        QFETCH(int, faultNumber);
        const Fault fault = Fault(faultNumber);
        const Kind what = kinds().at(kind);
        QTemporaryDir dir;
        // Two levels: a datalog makes its one missing folder again by itself, but not one whose parent is gone too.
        const QString folder = dir.filePath(QStringLiteral("log/systemlog"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/file");
        QVERIFY(testsupport::writeFile(path, what.older));

        QString reason;
        switch (fault) {
        case Fault::FullDisk:
            injectWriteFault(WriteFault::Write, ENOSPC);
            reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
            break;
        case Fault::FullDiskAtFlush:
            // Where the disk takes the writes and finds no room only at the flush, as on a delayed allocation.
            injectWriteFault(WriteFault::Sync, ENOSPC);
            reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
            break;
        case Fault::ReadOnlyFolder:
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            if (canCreateFile(folder + QStringLiteral("/probe")))
                injectWriteFault(WriteFault::Create, EACCES); // chmod does not bite for this user
            reason = QString::fromLocal8Bit(std::strerror(EACCES));
            break;
        case Fault::FolderGone:
            QVERIFY(QDir(dir.filePath(QStringLiteral("log"))).removeRecursively());
            reason = QStringLiteral("cannot be created|does not exist");
            break;
        }

        QString error;
        const bool written = what.write(path, &error);
        const QStringList left = filesIn(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(!written, "a failed write was reported as written");
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        QVERIFY2(error.contains(QRegularExpression(reason)), qPrintable(error));
        if (fault == Fault::FolderGone) {
            QVERIFY2(!QFileInfo::exists(folder), "the writer made the folder again by itself");
            return;
        }
        QCOMPARE(testsupport::readFile(path), what.older);
        QCOMPARE(left, QStringList{QStringLiteral("file")});
    }

    // The same on a disk really full, where this machine lets the test make one (a small tmpfs, as root): no kind
    // trusts the write and the commit alone.
    void aRealFullDisk()
    {
        QTemporaryDir dir;
        const QString disk = dir.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        if (::geteuid() != 0 || QProcess::execute(QStringLiteral("mount"),
                                                  {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                   QStringLiteral("size=256k"), QStringLiteral("tmpfs"), disk}) != 0)
            QSKIP("no small file system can be made here");
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {disk}); });
        for (const Kind &kind : kinds()) {
            const QString path = disk + QStringLiteral("/file");
            QVERIFY(testsupport::writeFile(path, kind.older));
            {
                // Everything left is taken.
                QFile filler(disk + QStringLiteral("/filler"));
                QVERIFY(filler.open(QIODevice::WriteOnly));
                const QByteArray block(4096, 'x');
                while (filler.write(block) == block.size() && filler.flush()) {
                }
            }
            QString error;
            QVERIFY2(!kind.write(path, &error), kind.name);
            QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                     qPrintable(QStringLiteral("%1: %2").arg(kind.name, error)));
            QCOMPARE(testsupport::readFile(path), kind.older);
            QCOMPARE(filesIn(disk), (QStringList{QStringLiteral("file"), QStringLiteral("filler")}));
            QVERIFY(QFile::remove(disk + QStringLiteral("/filler")));
        }
    }

    // A short write is carried on, not taken for the whole: a fault at the second write of a chunked save.
    void faultAfterTheFirstChunk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("datalog.csv"));
        QVERIFY(testsupport::writeFile(path, "older"));
        injectWriteFault(WriteFault::Write, ENOSPC, 2);
        QString error;
        QVERIFY(!DatalogCsv::Save(path, heldLines(), heldLines().LineCount(), QString(), &error));
        QVERIFY2(error.contains(QStringLiteral("after")), qPrintable(error));
        QCOMPARE(testsupport::readFile(path), QByteArray("older"));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("datalog.csv")});
    }

    // A file written anew keeps who may read it, and a file claimed empty is filled, not left beside a copy.
    void newFileTakesTheOldOnesPlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("setpoint.csv"));
        QVERIFY(testsupport::writeFile(path, "older"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QString error;
        QVERIFY2(writeFile(path, "newer", &error), qPrintable(error));
        QCOMPARE(testsupport::readFile(path), QByteArray("newer"));
        // Owner, group and others; the "user" bits repeat the owner's.
        QCOMPARE(int(QFile::permissions(path) & 0x7077), int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

        const QString claimed = claimNewFileName(dir.filePath(QStringLiteral("result")), QStringLiteral(".csv"));
        QVERIFY(writeFile(claimed, "result", &error));
        QCOMPARE(filesIn(dir.path()).size(), 2);
        QCOMPARE(testsupport::readFile(claimed), QByteArray("result"));
    }

    // A failed save hands back the name it claimed only while that file is still empty: a file that someone filled
    // meanwhile (another program that took the name) stays.
    void releasedNameOnlyWhileEmpty_data()
    {
        QTest::addColumn<QByteArray>("filled");
        QTest::addColumn<bool>("removed");
        QTest::newRow("still empty") << QByteArray() << true;
        QTest::newRow("filled meanwhile") << QByteArray("another program's lines") << false;
    }
    void releasedNameOnlyWhileEmpty()
    {
        QFETCH(QByteArray, filled);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString name = claimNewFileName(dir.filePath(QStringLiteral("datalog")), QStringLiteral(".csv"));
        QVERIFY(QFileInfo(name).isFile());
        if (!filled.isEmpty())
            QVERIFY(testsupport::writeFile(name, filled));
        injectWriteFault(WriteFault::Write, ENOSPC);
        QVERIFY(!writeTextLines(name, {QStringLiteral("mine")}));
        releaseFileName(name);
        QCOMPARE(!QFileInfo::exists(name), removed);
        if (!removed)
            QCOMPARE(testsupport::readFile(name), filled);
        // The next file of the same second takes the freed name again, or the next one.
        const QString next = claimNewFileName(dir.filePath(QStringLiteral("datalog")), QStringLiteral(".csv"));
        QCOMPARE(QFileInfo(next).fileName(), removed ? QStringLiteral("datalog.csv") : QStringLiteral("datalog_2.csv"));
    }

    // The debug log at the close goes through the same writer.
    void debugLogKeepsTheOlderFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("debug.log"));
        QVERIFY(testsupport::writeFile(path, "older"));
        TModbusPanel panel;
        panel.AddDebugLine(QStringLiteral("TX 01 03"));
        injectWriteFault(WriteFault::Write, ENOSPC);
        QString error;
        QVERIFY(!panel.WriteDebugLog(path, &error));
        QVERIFY(error.contains(QDir::toNativeSeparators(path)));
        QCOMPARE(testsupport::readFile(path), QByteArray("older"));
    }
};

QTEST_MAIN(TestFileWriter)
#include "test_filewriter.moc"
