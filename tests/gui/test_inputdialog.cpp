// The value entry dialog: texts, fields, keys, raw entry, bit grid and the hand-over to the link's write slot.
#include "link/modbuspanel.h"
#include "mainwindow/formmain.h"
#include "mainwindow/forms.h"
#include "mainwindow/inputdialog.h"
#include "mainwindow/startup.h"
#include "platform/inifile.h"
#include "platform/timer.h"
#include "support/modbuspanel_testaccess.h"
#include "support/testsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Returns the root of a sample copy placed inside dir, after writing PortScan=false into the Port
// section of the demo system file; init calls it before StartKorvel, so the program starts from
// the edited file.
QString prepareRoot(const QTemporaryDir &dir)
{
    const QString root = testsupport::useSampleCopy(dir);
    platform::IniFile system(root + QStringLiteral("cfg/system_demo.inn"));
    system.writeString(QStringLiteral("Port"), QStringLiteral("PortScan"), QStringLiteral("false"));
    return root;
}

// name; min; max; decimals; offset; register; data index; type; bit names
QString row(const QString &min, const QString &max, const QString &decimals, const QString &offset,
            const QString &type = QStringLiteral("0"), const QString &bits = QString())
{
    // Builds one record line for the dialog: for example, row("-20.0", "40.0", "1", "0") gives
    // "0;Supply temp ;;-20.0;40.0;1;0;120;3;0;;". Every record therefore has address 120 and the
    // title "Supply temp" with a trailing space. Type defaults to "0", and bit names are
    // comma-separated.
    return QStringLiteral("0;Supply temp ;;%1;%2;%3;%4;120;3;%5;%6;").arg(min, max, decimals, offset, type, bits);
}

// Looks up a named child of InputDialog and stops the whole run with qFatal when it is absent, so
// callers never get a null widget.
template <typename T> T *child(const char *name)
{
    T *widget = InputDialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

// EId, EAdress and EValue are cleared first, so the values checked afterwards come from this
// record. Events are processed before returning, so checks see the dialog as it is once shown.
// SelectAll 1 is the default.
void open(const QString &record, const QString &value, quint8 selectAll = 1)
{
    child<QLineEdit>("EId")->clear();
    child<QLineEdit>("EAdress")->clear();
    child<QLineEdit>("EValue")->clear();
    InputDialog->RecordText = record;
    InputDialog->ValueText = value;
    InputDialog->SelectAll = selectAll;
    InputDialog->show();
    QCoreApplication::processEvents();
}

// Selects the whole value first so the typed text replaces it, then sends the key; Return is the
// default.
void typeAndPress(const QString &text, Qt::Key key = Qt::Key_Return)
{
    QLineEdit *edit = child<QLineEdit>("EValue");
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, key);
}

} // namespace

// Each test runs against a freshly started program on its own sample copy, which init builds and
// cleanup tears down.
class TestInputDialog : public QObject
{
    Q_OBJECT
private slots:
    // Order matters: the root is prepared and the prompt script installed before StartKorvel, so
    // any prompt shown while starting goes through the script. InitTimer is switched off before
    // any test step runs.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_root = prepareRoot(*m_dir);
        m_script = std::make_unique<testsupport::ScopedPrompts>();
        QVERIFY(StartKorvel());
        FormMain->InitTimer->setEnabled(false);
        QVERIFY(InputDialog);
    }
    // Hides the dialog, then requires that every scripted prompt matched. The script is released
    // before FreeWindows, and KORVEL_ROOT is unset so the next test starts clean.
    void cleanup()
    {
        if (InputDialog)
            InputDialog->hide();
        QVERIFY((*m_script)->failures().isEmpty());
        m_script.reset();
        FreeWindows();
        qunsetenv("KORVEL_ROOT");
    }

    // Button and label texts must equal the InputDialog section of english.lng, and the
    // wrong-value message comes from the same section.
    void textsAndShownFields()
    {
        const platform::IniFile language(m_root + QStringLiteral("cfg/english.lng"));
        const auto text = [&](const char *key) {
            return language.readString(QStringLiteral("InputDialog"), QLatin1String(key));
        };
        QCOMPARE(child<QPushButton>("ButSend")->text(), text("ButOk"));
        QCOMPARE(child<QPushButton>("ButCancel")->text(), text("ButCancel"));
        QCOMPARE(child<QLabel>("LabValue")->text(), text("ValueLab"));
        QCOMPARE(child<QLabel>("LabMin")->text(), text("ValueMinLab"));
        QCOMPARE(child<QLabel>("LabMax")->text(), text("ValueMaxLab"));
        QCOMPARE(child<QLabel>("LabId")->text(), text("DeviceLab"));
        QCOMPARE(child<QLabel>("LabAdress")->text(), text("AdressLab"));
        QCOMPARE(InputDialog->MessageWrongValue, text("MessageWrongValue"));

        FormMain->CurrentModbusID = 7;
        FormMain->MemoEventLog->clear();
        // The leading space in min and the trailing space in max are trimmed on display. SelectAll
        // 0 leaves nothing selected, with the cursor after the last of the 4 characters of "21.5".
        open(row(" -20.0", "40.0 ", "1", "0"), "21.5", 0);
        QCOMPARE(InputDialog->windowTitle(), QStringLiteral("Supply temp"));
        QCOMPARE(child<QLineEdit>("EMin")->text(), QStringLiteral("-20.0"));
        QCOMPARE(child<QLineEdit>("EMax")->text(), QStringLiteral("40.0"));
        QCOMPARE(child<QLineEdit>("EAdress")->text(), QStringLiteral("120"));
        QCOMPARE(child<QLineEdit>("EId")->text(), QStringLiteral("7"));
        // Id and address are filled but hidden, min is read-only, and a type 0 record shows
        // neither the raw button nor the bit grid.
        QVERIFY(!child<QLineEdit>("EId")->isVisible() && !child<QLineEdit>("EAdress")->isVisible());
        QVERIFY(!child<QLineEdit>("EMin")->isEnabled());
        QVERIFY(!child<QPushButton>("ButRawvalue")->isVisible());
        QVERIFY(!child<QWidget>("binaryvaluegrid")->isVisible());
        QLineEdit *value = child<QLineEdit>("EValue");
        QCOMPARE(value->text(), QStringLiteral("21.5"));
        QVERIFY(!value->hasSelectedText());
        QCOMPARE(value->cursorPosition(), 4);
        QVERIFY(FormMain->MemoEventLog->toPlainText().contains(
            QStringLiteral("currentlist values\nMAdr: 120 MinVal: -20.0 MaxVal: 40.0 ModbusID 7\nEnd input value")));

        InputDialog->hide();
        QCoreApplication::processEvents();
        // The second showing goes through exec. singleShot(0) runs inside exec's event loop, reads
        // the selection and rejects to end exec. With SelectAll 1 the whole "21.5" is selected.
        InputDialog->RecordText = row("-20.0", "40.0", "1", "0");
        InputDialog->SelectAll = 1;
        // Shown modally, as callers do.
        QString selected;
        QTimer::singleShot(0, [&selected] {
            selected = child<QLineEdit>("EValue")->selectedText();
            InputDialog->reject();
        });
        InputDialog->exec();
        QCOMPARE(selected, QStringLiteral("21.5"));
    }

    // A value that is not a number gets the message with ErrorNumber 1. 40.1 is above the maximum
    // of 40.0 and gets the message with no number.
    void refusedValuesKeepTheDialogOpen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a number") << "abc"
                                      << "Value not valid or out of range. ErrorNumber: 1";
        QTest::newRow("above maximum") << "40.1"
                                       << "Value not valid or out of range.";
    }
    // After a refusal the dialog stays open, the refused text is selected again for retyping, and
    // nothing is queued for writing.
    void refusedValuesKeepTheDialogOpen()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        open(row("-20.0", "40.0", "1", "0"), "21.5");
        (*m_script)->expectMessage(message);
        typeAndPress(typed);
        QCOMPARE((*m_script)->shownTexts(), QStringList{message});
        QVERIFY(InputDialog->isVisible());
        QCOMPARE(child<QLineEdit>("EValue")->selectedText(), typed);
        QCOMPARE(FormMain->ModbusPanel->WritePending(), quint8(0));
    }

    // Escape closes without queuing a write, and ValueText keeps the value the dialog was opened
    // with.
    void escapeClosesWithoutWriting()
    {
        open(row("-20.0", "40.0", "1", "0"), "21.5");
        typeAndPress(QStringLiteral("30"), Qt::Key_Escape);
        QVERIFY(!InputDialog->isVisible());
        QCOMPARE(FormMain->ModbusPanel->WritePending(), quint8(0));
        QCOMPARE(InputDialog->ValueText, QStringLiteral("21.5"));
    }

    // pending() being 0 shows the scripted message was actually displayed.
    void deviceWithoutWriteRequestGetsAMessage()
    {
        // No profile loaded: the selected device has no write request.
        open(row("-20.0", "40.0", "1", "0"), "21.5");
        (*m_script)->expectMessage(QStringLiteral("no write request"));
        typeAndPress(QStringLiteral("30"));
        QCOMPARE((*m_script)->pending(), 0);
        QCOMPARE(FormMain->ModbusPanel->WritePending(), quint8(0));
    }

    // 21.5 at one decimal is 215. With offset -400 the value sent is 215 + 400 = 615, which is
    // what the fake link must see.
    void writeTakenByTheLink()
    {
        loadProfile();
        TModbusPanel *panel = FormMain->ModbusPanel;
        // The fake link clears this flag when it takes the write and raises it again only
        // afterwards, so a flag set before this write is not the completion of this write.
        TModbusPanelTestAccess::WriteComplete(*panel) = 1; // left over from an earlier write
        // The link's side, faked: take the write, then report it done; the read after it finds the value written.
        QTimer take;
        take.setInterval(0);
        QObject::connect(&take, &QTimer::timeout, [&] {
            if (panel->WritePending() == 1) {
                m_taken = {panel->WriteIndex(), panel->WriteAddress(), int(qint16(panel->WriteValue()))};
                TModbusPanelTestAccess::WritePending(*panel) = 0;
                TModbusPanelTestAccess::WriteComplete(*panel) = 0;
                QTimer::singleShot(0, [panel] {
                    TModbusPanelTestAccess::LastWrite(*panel).Result = 0;
                    TModbusPanelTestAccess::WriteComplete(*panel) = 1;
                });
            } else if (TModbusPanelTestAccess::ReadPending(*panel) == 1) {
                TModbusPanelTestAccess::ReadPending(*panel) = 0;
                QTimer::singleShot(0, [this, panel] {
                    TModbusPanelTestAccess::LastRead(*panel) = {0, TModbusPanelTestAccess::ReadAddress(*panel),
                                                                m_taken.value(2)};
                    TModbusPanelTestAccess::ReadComplete(*panel) = 1;
                });
            }
        });
        take.start();
        // The timer is started before and stopped right after the Return, so the fake can only act
        // while events are processed during the dialog's handling of that key.
        open(row("0.0", "100.0", "1", "-400"), "20.0");
        typeAndPress(QStringLiteral("21.5"));
        take.stop();
        // Expected: the selected device's write index, address 120 from the record, and 615.
        // ValueText afterwards holds the raw 615, not 21.5.
        QCOMPARE(m_taken, (QList<int>{panel->WriteIndexOfDevice(panel->SelectedDevice()), 120, 615}));
        QVERIFY(!InputDialog->isVisible());
        QCOMPARE(InputDialog->ValueText, QStringLiteral("615"));
        QVERIFY(FormMain->MemoEventLog->toPlainText().contains(QStringLiteral("Data written Value= 615 Adr= 120")));
    }

    // Nothing takes the pending write here. The dialog reports it, withdraws it so the slot is
    // empty again, and closes.
    void writeNotTakenIsWithdrawn()
    {
        loadProfile();
        open(row("0.0", "100.0", "1", "0"), "20.0");
        (*m_script)->expectMessage(QStringLiteral("did not take the write"));
        typeAndPress(QStringLiteral("21.5"));
        QCOMPARE((*m_script)->pending(), 0);
        QCOMPARE(FormMain->ModbusPanel->WritePending(), quint8(0));
        QVERIFY(!InputDialog->isVisible());
    }

    // The slot holds another write (the write lock's): it is told, nothing is replaced, the dialog stays open.
    void writeWhileAnotherWaitsIsRefused()
    {
        loadProfile();
        TModbusPanel *panel = FormMain->ModbusPanel;
        // The slot is preloaded with index 0, value 7, address 10 and pending 1. The later checks
        // prove the refused write left these untouched.
        TModbusPanelTestAccess::WriteIndex(*panel) = 0;
        TModbusPanelTestAccess::WriteValue(*panel) = 7;
        TModbusPanelTestAccess::WriteAddress(*panel) = 10;
        TModbusPanelTestAccess::WritePending(*panel) = 1;
        open(row("0.0", "100.0", "1", "0"), "20.0");
        (*m_script)->expectMessage(QStringLiteral("Another write is still under way: nothing written."));
        typeAndPress(QStringLiteral("21.5"));
        QCOMPARE((*m_script)->pending(), 0);
        QVERIFY(InputDialog->isVisible());
        QCOMPARE(panel->WriteValue(), quint16(7));
        QCOMPARE(panel->WriteAddress(), 10);
        // Nothing takes the preloaded write, so the slot is emptied by hand before the test ends.
        TModbusPanelTestAccess::WritePending(*panel) = 0;
        InputDialog->hide();
    }

    // F12 toggles the raw button, so three presses leave it visible. In the prompt, min and max
    // are scaled by one decimal (-20.0 to -200, 40.0 to 400) and the offset -5 is shown
    // separately.
    void rawEntry()
    {
        open(row("-20.0", "40.0", "1", "-5"), "21.5");
        QPushButton *raw = child<QPushButton>("ButRawvalue");
        QTest::keyClick(child<QLineEdit>("EValue"), Qt::Key_F12);
        QVERIFY(raw->isVisible());
        QTest::keyClick(child<QLineEdit>("EValue"), Qt::Key_F12);
        QVERIFY(!raw->isVisible());
        QTest::keyClick(child<QLineEdit>("EValue"), Qt::Key_F12);

        const QString prompt = QStringLiteral("\"Warning->No range check is performed\" Adress: 120 MinValue: -200 "
                                              "MaxValue: 400 Offset: -5");
        // Beyond 16 bits, and not a number: refused, nothing queued.
        (*m_script)->answerInput(QStringLiteral("70000"), prompt).expectMessage(InputDialog->MessageWrongValue);
        (*m_script)->answerInput(QStringLiteral("12a"), prompt).expectMessage(InputDialog->MessageWrongValue);
        (*m_script)->cancelInput(prompt);
        // Each click uses the next scripted answer in order: 70000 (beyond 16 bits) and "12a" are
        // refused, then the third prompt is cancelled.
        raw->click();
        raw->click();
        raw->click();
        QCOMPARE((*m_script)->pending(), 0);
        QVERIFY((*m_script)->shown().first().text.endsWith(prompt));
        QVERIFY((*m_script)->shown().first().text.startsWith(QStringLiteral("Input Raw value")));
        QVERIFY(InputDialog->isVisible());
        QCOMPARE(FormMain->ModbusPanel->WritePending(), quint8(0));
    }

    // Type 100 with bit names shows the grid and widens the dialog to 462 (220 without). Names
    // fill the rows from the top, and "long bit name" is cut to "long bit ".
    void bitGrid()
    {
        open(row("0", "65535", "0", "0", "100", "a,b,,long bit name"), "4");
        QVERIFY(child<QWidget>("binaryvaluegrid")->isVisible());
        QCOMPARE(InputDialog->width(), 462);
        QCOMPARE(InputDialog->BitCell(0, 0), QStringLiteral("a"));
        QCOMPARE(InputDialog->BitCell(3, 0), QStringLiteral("long bit "));
        QCOMPARE(InputDialog->BitCell(15, 0), QStringLiteral("Nu"));
        // Row r holds bit 15-r. Value 4 is bit 2, so row 13 shows "1".
        QCOMPARE(InputDialog->BitCell(13, 1), QStringLiteral("1"));

        QWidget *grid = child<QWidget>("binaryvaluegrid");
        // Row 15 is bit 0: 4 + 1 = 5. Row 0 below is bit 15: 5 + 32768 = 32773.
        QTest::mouseClick(grid, Qt::LeftButton, {}, InputDialog->CellCheckBoxRect(15, 1).center());
        QCOMPARE(child<QLineEdit>("EValue")->text(), QStringLiteral("5"));
        // A bit without a name cannot be set; the value is shown again after every click.
        QTest::mouseClick(grid, Qt::LeftButton, {}, InputDialog->CellCheckBoxRect(2, 1).center());
        QCOMPARE(child<QLineEdit>("EValue")->text(), QStringLiteral("5"));
        QTest::mouseClick(grid, Qt::LeftButton, {}, InputDialog->CellCheckBoxRect(0, 1).center());
        QCOMPARE(child<QLineEdit>("EValue")->text(), QStringLiteral("32773"));
        // Outside the box: nothing toggles.
        QTest::mouseClick(grid, Qt::LeftButton, {}, InputDialog->CellCheckBoxRect(1, 1).topLeft() - QPoint(4, 4));
        QCOMPARE(child<QLineEdit>("EValue")->text(), QStringLiteral("32773"));

        InputDialog->hide();
        // An empty name list hides the grid and brings the width back to 220.
        open(row("0", "65535", "0", "0", "100", ""), "4");
        QVERIFY(!child<QWidget>("binaryvaluegrid")->isVisible());
        QCOMPARE(InputDialog->width(), 220);
    }

    void textRowsTakeTwoCharacters()
    {
        // 16961 is 66 * 256 + 65. Type 102 shows the low byte first ("AB") and type 103 the high
        // byte first ("BA"). Text types limit entry to two characters.
        open(row("0", "65535", "0", "0", "102"), "16961");
        QLineEdit *value = child<QLineEdit>("EValue");
        QCOMPARE(value->text(), QStringLiteral("AB"));
        QCOMPARE(value->maxLength(), 2);
        InputDialog->hide();
        open(row("0", "65535", "0", "0", "103"), "16961");
        QCOMPARE(value->text(), QStringLiteral("BA"));
        InputDialog->hide();
        // Back on a type 0 record, the typed "4567" replaces the selected "123" in full, so the
        // two-character limit of the text rows does not carry over.
        open(row("0", "1000", "0", "0"), "123");
        QTest::keyClicks(value, QStringLiteral("4567"));
        QCOMPARE(value->text(), QStringLiteral("4567"));
    }

    // Runs only when KORVEL_SHOT names an output file. It waits 200 ms so the dialog is painted,
    // then saves a grab of it.
    void screenshot()
    {
        const QString path = qEnvironmentVariable("KORVEL_SHOT");
        if (path.isEmpty())
            QSKIP("KORVEL_SHOT not set");
        open(row("0", "65535", "0", "0", "100", "Fan,Heater,Bypass,Frost,Filter,Alarm"), "37");
        QTest::qWait(200);
        QVERIFY(InputDialog->grab().save(path));
    }

private:
    // Loads the English profile from the sample copy and selects device 0. The check requires that
    // device to have a write request, which the write tests rely on.
    void loadProfile()
    {
        TModbusPanel *panel = FormMain->ModbusPanel;
        panel->SetProfileFile(m_root + QStringLiteral("profile/unit600_english.pls"));
        panel->LoadProfile();
        panel->SelectDevice(0);
        QVERIFY(panel->WriteIndexOfDevice(0) >= 0);
    }

    // Holds the temporary sample copy for the whole test; it is replaced in each init.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    std::unique_ptr<testsupport::ScopedPrompts> m_script;
    // Filled by the fake link with write index, address and the value as signed 16-bit, in that
    // order; the fake read answer takes its value from the third entry.
    QList<int> m_taken;
};

QTEST_MAIN(TestInputDialog)
#include "test_inputdialog.moc"
