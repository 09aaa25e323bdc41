// The production command line: which setpoint file it accepts and the messages when it does not.
#include "mainwindow/commandline.h"
#include "support/testsupport.h"

#include <QTest>

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void setpointFileChecks_data()
    {
        QTest::addColumn<QByteArray>("secondLine");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("vnum");
        // The second line is split at ';'. Its second, third and fourth fields give VNUM, FWMIN
        // and FWMAX, each read from behind its colon.
        QTest::newRow("accepted") << QByteArray("x;VNUM: 12345;FWMIN: 100;FWMAX: 200") << QString() << "12345";
        QTest::newRow("four digits") << QByteArray("x;VNUM: 1234;FWMIN: 1;FWMAX: 2") << "wrong length VNUM -> 1234"
                                     << "1234";
        // Ten characters are taken from the colon on, ": 12-34567", and trimmed to "12-34567".
        // That is eight characters, so the length check fails, and VNUM keeps that cut value.
        QTest::newRow("only ten characters from the colon")
            << QByteArray("x;VNUM: 12-345678;FWMIN: 1;FWMAX: 2") << "wrong length VNUM -> 12-34567"
            << "12-34567";
        // Without a colon the value is counted from the start of the field, so the bare fields
        // "12345", "7" and "8" all pass.
        QTest::newRow("no colon counts from the start") << QByteArray("x;12345;7;8") << QString() << "12345";
        // An empty FWMIN is rejected, yet VNUM, which is checked before it, keeps "12345".
        QTest::newRow("empty FWMIN") << QByteArray("x;VNUM: 12345;FWMIN: ;FWMAX: 2") << "wrong length FWMIN -> "
                                     << "12345";
        QTest::newRow("missing FWMAX") << QByteArray("x;VNUM: 12345;FWMIN: 3") << "wrong length FWMAX -> "
                                       << "12345";
        // With only the header line there is no field to read, so the VNUM check is the first to
        // fail, and it fails with an empty value.
        QTest::newRow("no second line") << QByteArray() << "wrong length VNUM -> "
                                        << "";
    }
    void setpointFileChecks()
    {
        QFETCH(QByteArray, secondLine);
        QFETCH(QString, message);
        QFETCH(QString, vnum);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("sp.csv"));
        // The first line is a header and is not checked; the fields come from the second line, and
        // a third data row follows it.
        QByteArray content = "Created at : 01-01-2026\r\n";
        if (!secondLine.isEmpty())
            content += secondLine + "\r\nrow;1;\r\n";
        QVERIFY(testsupport::writeFile(file, content));

        // The scripted prompts must end with no failures and none still pending, so the expected
        // message box appeared and no other one did.
        testsupport::ScopedPrompts script;
        if (!message.isEmpty())
            script->expectMessage(message);
        TSystemParameters params;
        ParseSetpointCommandLine({QStringLiteral("korvel"), QStringLiteral("-SetPointFilePath"), file}, params);
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join('\n')));
        QCOMPARE(script->pending(), 0);
        if (!message.isEmpty())
            QCOMPARE(script->shownTexts(), QStringList{message});
        // An accepted file is stored in SetpointFile and a rejected one leaves it empty, though
        // VNUM still holds whatever was read.
        QCOMPARE(params.SetpointFile, message.isEmpty() ? file : QString());
        QCOMPARE(params.VNUM, vnum);
    }

    void otherParametersAndMissingFile()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.csv"));
        QVERIFY(testsupport::writeFile(good, "h\r\nx;VNUM: 54321;FWMIN: 1;FWMAX: 9\r\n"));
        testsupport::ScopedPrompts script;
        TSystemParameters params;
        // An option other than the setpoint path leaves SetpointFile empty.
        ParseSetpointCommandLine({QStringLiteral("korvel"), QStringLiteral("-devid"), QStringLiteral("5")}, params);
        QVERIFY(params.SetpointFile.isEmpty());

        // A later file replaces the earlier one.
        ParseSetpointCommandLine({QStringLiteral("korvel"), QStringLiteral("-setpointfilepath"), good,
                                  QStringLiteral("-lang"), QStringLiteral("-setpointfilepath"), good},
                                 params);
        // The option name matches in any letter case, "-lang" takes no value here, and the second
        // path is the one stored.
        QCOMPARE(params.SetpointFile, good);
        QCOMPARE(params.FWMAX, QStringLiteral("9"));

        // A path that does not exist gives this message and clears SetpointFile, even though a
        // good file was stored just before.
        script->expectMessage(QStringLiteral("file does not exist"));
        ParseSetpointCommandLine({QStringLiteral("korvel"), QStringLiteral("-setpointfilepath"),
                                  dir.filePath(QStringLiteral("missing.csv"))},
                                 params);
        QVERIFY(params.SetpointFile.isEmpty());
        script->expectMessage(QStringLiteral("file does not exist"));
        // The option with no path after it is treated like a missing file.
        ParseSetpointCommandLine({QStringLiteral("korvel"), QStringLiteral("-setpointfilepath")}, params);
        QVERIFY(params.SetpointFile.isEmpty());
        QVERIFY(script->failures().isEmpty());
        QCOMPARE(script->pending(), 0);
    }
};

QTEST_MAIN(TestCommandLine)
#include "test_commandline.moc"
