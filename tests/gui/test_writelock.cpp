// The write lock: while the watched field of the datalog line stays below the threshold, every line fills the
// link's write slot with the enable value for the selected device's write request.
#include "link/modbuspanel.h"
#include "mainwindow/formmain.h"
#include "mainwindow/forms.h"
#include "mainwindow/splashscreen.h"
#include "mainwindow/startup.h"
#include "platform/inifile.h"
#include "platform/timer.h"
#include "support/modbuspanel_testaccess.h"
#include "support/testsupport.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

class TestWriteLock : public QObject
{
    Q_OBJECT
private slots:
    // Timers run at one hundredth of their time, so waits during startup stay short.
    void initTestCase() { platform::setTimeScale(0.01); }
    void cleanup()
    {
        // Each row starts the whole program, so its windows are freed and the root variable is
        // unset before the next row.
        FreeWindows();
        qunsetenv("KORVEL_ROOT");
    }

    void fillsTheSlot_data()
    {
        QTest::addColumn<QString>("watched"); // field 4 of the line
        QTest::addColumn<int>("madr");
        QTest::addColumn<bool>("pendingBefore");
        QTest::addColumn<bool>("queued");
        QTest::newRow("below the threshold") << "99" << 438 << false << true;
        QTest::newRow("at the threshold") << "100" << 438 << false << false;
        QTest::newRow("negative is large unsigned") << "-1" << 438 << false << false;
        QTest::newRow("no number counts as 9999") << "abc" << 438 << false << false;
        QTest::newRow("a write already pending") << "5" << 438 << true << false;
        QTest::newRow("MADR no register") << "5" << 70000 << false << false;
    }

    void fillsTheSlot()
    {
        QFETCH(QString, watched);
        QFETCH(int, madr);
        QFETCH(bool, pendingBefore);
        QFETCH(bool, queued);
        QTemporaryDir dir;
        const QString root = testsupport::useSampleCopy(dir);
        testsupport::ScopedPrompts script;
        // Port scanning is switched off in the sample configuration so that startup does not probe
        // serial ports.
        platform::IniFile(root + QStringLiteral("cfg/system_demo.inn"))
            .writeString(QStringLiteral("Port"), QStringLiteral("PortScan"), QStringLiteral("false"));
        QVERIFY(StartKorvel() && FormMain);
        // The start-up timer is stopped so that it cannot act on the link while the slot drives it
        // by hand.
        FormMain->InitTimer->setEnabled(false);
        Splashscreen->CurrentInifilesPath.ProfileFile = root + QStringLiteral("profile/unit600_english.pls");
        FormMain->ApplyProfile();
        TModbusPanel *link = FormMain->ModbusPanel;
        // The selected device must have a write request, or no slot could ever be filled.
        QVERIFY(link->WriteIndexOfDevice(link->SelectedDevice()) >= 0);
        // The lock watches field 4, writes 4660 to the given address and opens while the field
        // stays below 100.
        FormMain->WriteLock = {true, 4, madr, 100, 4660};
        TModbusPanelTestAccess::WritePending(*link) = pendingBefore ? 1 : 0;
        // An address of -1 marks the slot as untouched, so a fill shows up in the address.
        TModbusPanelTestAccess::WriteAddress(*link) = -1;

        for (int i = 0; i < 2; ++i)
            FormMain->CheckWritingForbidden(QStringLiteral("1;15.12.2026;10:00:00;7;") + watched + ';');
        // With a write already pending, the lock leaves that write as it is and fills nothing.
        QCOMPARE(link->WritePending() == 1, queued || pendingBefore);
        if (queued) {
            QCOMPARE(link->WriteAddress(), madr);
            QCOMPARE(link->WriteValue(), quint16(4660));
            // The filled slot uses the write index of the selected device.
            QCOMPARE(link->WriteIndex(), link->WriteIndexOfDevice(link->SelectedDevice()));
        } else {
            QCOMPARE(link->WriteAddress(), -1);
        }
        // A MADR that is no register is told once, not per line.
        QCOMPARE(int(FormMain->MemoEventLog->toPlainText().count(QStringLiteral("is no register"))),
                 madr > 65535 ? 1 : 0);
    }
};

QTEST_MAIN(TestWriteLock)
#include "test_writelock.moc"
