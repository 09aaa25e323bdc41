// The PC-tool access codes: the sample's settings open what the delivered codes open, an entry that is not
// salt:hash matches nothing, and the script's entries match their code.
#include "mainwindow/accesscodes.h"
#include "platform/inifile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using AccessCodes::TAccess;

class TestAccessCodes : public QObject
{
    Q_OBJECT
private slots:
    void sampleCodes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<TAccess>("access");
        QTest::newRow("lantern") << "lantern" << TAccess::Factory;
        QTest::newRow("harbour") << "harbour" << TAccess::Service;
        QTest::newRow("blackbirds") << "blackbirds" << TAccess::MainWindow;
        QTest::newRow("another case") << "Harbour" << TAccess::None;
        QTest::newRow("empty") << "" << TAccess::None;
    }

    void sampleCodes()
    {
        QFETCH(QString, typed);
        QFETCH(TAccess, access);
        QStringList problems;
        QCOMPARE(AccessCodes::Check(QStringLiteral(KORVEL_SAMPLE_DIR "/cfg/system_demo.inn"), typed, &problems),
                 access);
        QVERIFY(problems.isEmpty());
    }

    void entries_data()
    {
        const QString hash = QStringLiteral("e7d1cb5c6c2bf2cb7b0de4e2de0ce0ea71a5e64fbe8f92d4fbd8d7c8a5a0ab0b");
        QTest::addColumn<QString>("entry");
        QTest::newRow("empty") << "";
        QTest::newRow("no salt") << ":" + hash;
        QTest::newRow("no hash") << "salt";
        QTest::newRow("the code itself") << "lantern";
        QTest::newRow("hash too short") << "salt:" + hash.left(63);
        QTest::newRow("hash too long") << "salt:" + hash + "0";
        QTest::newRow("not hexadecimal") << "salt:" + hash.left(63) + "g";
    }

    void entries()
    {
        QFETCH(QString, entry);
        QVERIFY(!AccessCodes::IsWellFormed(entry));
        QVERIFY(!AccessCodes::Matches(entry, QString()));
        QVERIFY(!AccessCodes::Matches(entry, QStringLiteral("lantern")));
    }

    // An empty key is told, and the others still open.
    void emptyKey()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("system_test.inn"));
        QVERIFY(QFile::copy(QStringLiteral(KORVEL_SAMPLE_DIR "/cfg/system_demo.inn"), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(platform::IniFile(file).writeString(QStringLiteral("PCToolAccess"), QStringLiteral("ServiceCode"),
                                                    QString()));
        QStringList problems;
        QCOMPARE(AccessCodes::Check(file, QStringLiteral("harbour"), &problems), TAccess::None);
        QCOMPARE(AccessCodes::Check(file, QStringLiteral("blackbirds")), TAccess::MainWindow);
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems.first().contains(QStringLiteral("[PCToolAccess] ServiceCode")));
    }

    void scriptMakesAMatchingEntry()
    {
        const QString code = QStringLiteral("Grüne Tür 7");
        QProcess script;
        script.start(QStringLiteral(KORVEL_SAMPLE_DIR "/../scripts/pctool-access-code"), {"ServiceCode"});
        QVERIFY(script.waitForStarted());
        script.write(code.toUtf8() + '\n');
        script.closeWriteChannel();
        QVERIFY(script.waitForFinished());
        QCOMPARE(script.exitCode(), 0);
        const QString line = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
        QVERIFY2(line.startsWith(QLatin1String("ServiceCode=")), qPrintable(line));
        const QString entry = line.mid(line.indexOf(QLatin1Char('=')) + 1);
        QVERIFY(AccessCodes::Matches(entry, code));
        QVERIFY(!AccessCodes::Matches(entry, code.toLower()));
        QVERIFY(!line.contains(code));

        // No code, or an unknown key: no entry.
        for (const QStringList &args : {QStringList{"ServiceCode"}, QStringList{"OtherCode"}}) {
            QProcess refused;
            refused.start(QStringLiteral(KORVEL_SAMPLE_DIR "/../scripts/pctool-access-code"), args);
            QVERIFY(refused.waitForStarted());
            refused.write(args.first() == QLatin1String("OtherCode") ? "lantern\n" : "\n");
            refused.closeWriteChannel();
            QVERIFY(refused.waitForFinished());
            QCOMPARE(refused.exitCode(), 2);
            QVERIFY(refused.readAllStandardOutput().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestAccessCodes)
#include "test_accesscodes.moc"
