// The commissioning tool's air-balancing page without a controller: the combo boxes' lists, how the refresh shows
// a set of page values, which writes a combo box change refuses, and the air-volume buttons.
#include "gui/commissioning_rig.h"
#include "mainwindow/formmain.h"
#include "mainwindow/forms.h"
#include "platform/scope.h"
#include "tools/toolwidgets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// One value per [einregulerung] row of the sample, as the conversion shows them.
QStringList baseValues()
{
    return {"30",  "45",   "60", "80", "28", "43", "58", "78", "3",   "2",   "0",   "0",   "0",
            "4.5", "1234", "7",  "9",  "2",  "5",  "3",  "24", "0.2", "0.4", "0.6", "0.8", "80",
            "70",  "3000", "1",  "12", "0",  "0",  "42", "0",  "1",   "120", "350"};
}

QString vcl(const QWidget *w)
{
    return platform::VclColor::toText(ToolWidgets::Colour(w));
}

} // namespace

class TestBalancing : public QObject
{
    Q_OBJECT

    TBetriebnametool *openTool(CommissioningRig &rig)
    {
        if (!rig.startWithProfile())
            return nullptr;
        return rig.openTool();
    }

private slots:
    void initTestCase() { platform::setTimeScale(0.01); }

    void listsFillTheBoxes()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        QCOMPARE(tool->cbox_zul[0]->count(), 101);
        QCOMPARE(tool->cbox_zul[0]->itemText(12), QStringLiteral("12 %"));
        QCOMPARE(tool->cbox_Cls->count(), 4);
        QCOMPARE(tool->cbox_pos[3]->count(), 10);
        QCOMPARE(tool->cbox_kompleist_h->count(), 51);
        QCOMPARE(tool->cbox_kompleist_h->itemText(0), QStringLiteral("50 %"));
        QCOMPARE(tool->cbox_kuhlsw->itemText(15), QStringLiteral("4.5 °C"));
        QCOMPARE(tool->cbox_gfilterMonat->itemText(0), QStringLiteral("3 Monate"));
        QCOMPARE(tool->CBox_H2_K[9]->count(), 21);
        QCOMPARE(tool->CBox_H1_E[1]->count(), 4);
        QVERIFY(tool->cbox_zul[0]->isEditable());
        QCOMPARE(tool->cbox_zul[0]->insertPolicy(), QComboBox::NoInsert);
        QVERIFY(!tool->cbox_kompleist_k->isVisibleTo(tool));
        QCOMPARE(tool->lab_zul[2]->text(), QStringLiteral(" --"));
        QCOMPARE(tool->lab_kuhlsw->text(), QStringLiteral("--"));
        // Untouched: empty, with the dashes as a hint only.
        QCOMPARE(tool->Edit_password->text(), QString());
        QCOMPARE(tool->Edit_password->placeholderText(), QStringLiteral("----"));
        QCOMPARE(tool->Edit_password_HBDE->text(), QString());
        QCOMPARE(tool->Edit_password->maxLength(), 4);
        QCOMPARE(tool->Edit_password_HBDE->echoMode(), QLineEdit::PasswordEchoOnEdit);
        // The sample's caption for the first supply panel.
        QCOMPARE(tool->Panel_zul[0]->Caption(), QStringLiteral("LS1 Zuluft"));
        QCOMPARE(tool->Panel_zul[1]->Caption(), QStringLiteral("LS2 ZUL"));

        // Short lists fill what they have; 50 percent entries or fewer leave the max-power boxes empty.
        tool->File.ListNumber = {QStringLiteral("1=1"), QStringLiteral("2=2")};
        tool->File.ListPercent = tool->File.ListPercent.mid(0, 50);
        tool->FillComboBoxes();
        QCOMPARE(tool->cbox_Cls->count(), 2);
        QCOMPARE(tool->cbox_kompleist_h->count(), 0);
    }

    void refreshShowsThePageValues()
    {
        struct Case
        {
            const char *what;
            int position;
            const char *value;
            const char *box;   // a combo box's object name, or empty
            int selection;     // its selection after the refresh
            const char *label; // a label's object name, or empty
            QString text;
        };
        const Case cases[] = {
            {"12.5 to entry 12", 0, "12.5", "cbox_zul1", 12, "lab_zul1", QStringLiteral("12.5")},
            {"13.5 to entry 14", 5, "13.5", "cbox_abl2", 14, "lab_abl2", QStringLiteral("13.5")},
            {"cooling 3.0 to entry 0", 13, "3.0", "cbox_kuhlsw", 0, "lab_kuhlsw", QStringLiteral("3.0")},
            {"cooling 4.5 to entry 15", 13, "4.5", "cbox_kuhlsw", 15, "", QStringLiteral("")},
            {"position 0.1 to entry 0", 21, "0.1", "cbox_pos1", 0, "", QStringLiteral("")},
            {"fan stage 0 selects nothing", 9, "0", "cbox_Cls", -1, "lab_luftstufe", QStringLiteral("0")},
            {"fan stage 3", 9, "3", "cbox_Cls", 2, "", QStringLiteral("")},
            {"max power R - 50", 25, "80", "cbox_kompleist_h", 30, "lab_kompleist_h", QStringLiteral("80")},
            {"outside the list", 25, "40", "cbox_kompleist_h", -1, "", QStringLiteral("")},
            {"filter 12 and 3000 hours", 29, "12", "cbox_gfilterMonat", 9, "lab_gf", QStringLiteral("110 Tage")},
            {"filter below 3 months", 29, "2", "cbox_gfilterMonat", -1, "lab_gf", QStringLiteral("-190 Tage")},
            {"password four digits", 14, "42", "", 0, "Lab_password", QStringLiteral("0042")},
            {"display password", 32, "7", "", 0, "Labpassword_HBDE", QStringLiteral("0007")},
            {"clock", 20, "24", "", 0, "lab_uhr_zeit", QStringLiteral("5.3.2024   09:07")},
            {"year 5 shows 205", 20, "5", "", 0, "lab_uhr_zeit", QStringLiteral("5.3.205   09:07")},
        };
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        for (const Case &c : cases) {
            tool->ClearComboSelections();
            tool->PageValues = baseValues();
            tool->PageValues[c.position] = QLatin1String(c.value);
            tool->RefreshBalancingPage();
            if (*c.box)
                QVERIFY2(tool->findChild<QComboBox *>(QLatin1String(c.box))->currentIndex() == c.selection, c.what);
            if (*c.label)
                QVERIFY2(tool->findChild<QLabel *>(QLatin1String(c.label))->text() == c.text, c.what);
        }
        // A selection the refresh makes writes nothing.
        QVERIFY(tool->infomemo->toPlainText().isEmpty());
    }

    void refreshFollowsTheUnitAndGoesOnPastABadValue()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        tool->show();
        tool->cbox_zul[0]->setCurrentIndex(5);
        tool->cbox_zul[2]->setCurrentIndex(7);
        tool->cbox_zul[2]->showPopup(); // the user is choosing
        QVERIFY(tool->cbox_zul[2]->view()->isVisible());
        tool->PageValues = baseValues();
        tool->PageValues[9] = QStringLiteral("0");
        tool->RefreshBalancingPage();
        QCOMPARE(tool->cbox_zul[0]->currentIndex(), 30); // a box shows what the unit holds
        QCOMPARE(tool->cbox_zul[1]->currentIndex(), 45);
        QCOMPARE(tool->cbox_zul[2]->currentIndex(), 7); // ... but not under the user's hand
        tool->cbox_zul[2]->hidePopup();
        tool->RefreshBalancingPage();
        QCOMPARE(tool->cbox_zul[2]->currentIndex(), 60);
        QCOMPARE(tool->cbox_Cls->currentIndex(), -1);
        tool->PageValues[9] = QStringLiteral("4");
        tool->RefreshBalancingPage();
        QCOMPARE(tool->cbox_Cls->currentIndex(), 3); // tried again at the next tick

        tool->ClearComboSelections();
        QCOMPARE(tool->cbox_zul[0]->currentIndex(), -1);
        QCOMPARE(tool->CBox_H1_K[0]->currentIndex(), -1);

        // The cooling threshold is no number: its box shows "--", and every control after it is refreshed all the
        // same.
        tool->lab_uhr_zeit->setText(QStringLiteral("--"));
        tool->PageValues[13] = QStringLiteral("--");
        tool->PageValues[0] = QStringLiteral("33");
        tool->RefreshBalancingPage();
        QCOMPARE(tool->lab_zul[0]->text(), QStringLiteral("33"));
        QCOMPARE(tool->cbox_zul[0]->currentIndex(), 33);
        QCOMPARE(tool->lab_kuhlsw->text(), QStringLiteral("--"));
        QCOMPARE(tool->cbox_kuhlsw->currentIndex(), -1);
        QCOMPARE(tool->cbox_kuhlsw->currentText(), QStringLiteral("--"));
        QCOMPARE(tool->cbox_pos[0]->currentIndex(), 1);
        QCOMPARE(tool->lab_uhr_zeit->text(), QStringLiteral("5.3.2024   09:07"));
        // The tick itself never lets it out.
        tool->UpdateValuesTimer();
    }

    // A row that points past the datalog line, or at a field that holds no number: its controls show "--", the
    // event log names the row once, and the rows after it are shown all the same.
    void aBadRowShowsDashesAndIsLoggedOnce()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        const auto pointAt = [tool](int position, const QString &field) {
            QStringList fields = tool->File.einregulerung[position].split(QLatin1Char(';'));
            fields[8] = field;
            tool->File.einregulerung[position] = fields.join(QLatin1Char(';'));
        };
        pointAt(1, QStringLiteral("5000")); // LS2 ZUL past the line
        pointAt(4, QStringLiteral("20"));   // LS1 ABL at a field that holds text
        QStringList line(1030, QStringLiteral("45"));
        line[20] = QStringLiteral("abc");
        tool->DatalogLines = {line.join(QLatin1Char(';')) + QLatin1Char(';')};
        tool->Steppage->setCurrentWidget(tool->Einregulerung);
        for (int tick = 0; tick < 3; ++tick)
            tool->UpdateValuesTimer();
        QCOMPARE(tool->lab_zul[1]->text(), QStringLiteral("--"));
        QCOMPARE(tool->cbox_zul[1]->currentText(), QStringLiteral("--"));
        QCOMPARE(tool->lab_abl[0]->text(), QStringLiteral("--"));
        QCOMPARE(tool->lab_zul[2]->text(), QStringLiteral("45"));
        QCOMPARE(tool->cbox_zul[2]->currentIndex(), 45);
        QCOMPARE(tool->lab_kuhlsw->text(), QStringLiteral("4.5"));
        const QString log = FormMain->MemoEventLog->toPlainText();
        QCOMPARE(int(log.count(QStringLiteral("[einregulerung] Zeile \"C02\" (Position 1): die Datenzeile hat kein "
                                              "Feld 5000"))),
                 1);
        QCOMPARE(int(log.count(QStringLiteral("[einregulerung] Zeile \"C05\" (Position 4): Datenfeld 20 enthält keine "
                                              "Zahl"))),
                 1);
    }

    void roomUnitLinkAndOperatingMode()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        tool->PageValues = baseValues();
        tool->RefreshBalancingPage();
        QCOMPARE(tool->ButM615aus->text(), QStringLiteral("AUS"));
        QCOMPARE(vcl(tool->ButM615aus), QStringLiteral("clGray"));
        QCOMPARE(tool->ButM615an->text(), QStringLiteral("AN aktiv"));
        QCOMPARE(vcl(tool->ButM615an), QStringLiteral("clGreen"));
        QCOMPARE(vcl(tool->butNormalBetrieb), QStringLiteral("clGreen"));
        QCOMPARE(vcl(tool->but_invertiertBetrieb), QStringLiteral("clGray"));
        QCOMPARE(tool->LastOperatingMode, 0);

        tool->PageValues[28] = QStringLiteral("0");
        // The mode's colours change only when the mode does.
        ToolWidgets::SetColour(tool->butNormalBetrieb, ToolWidgets::Gray());
        tool->RefreshBalancingPage();
        QCOMPARE(tool->ButM615aus->text(), QStringLiteral("AUS aktiv"));
        QCOMPARE(vcl(tool->ButM615aus), QStringLiteral("clGreen"));
        QCOMPARE(tool->ButM615an->text(), QStringLiteral("AN"));
        QCOMPARE(vcl(tool->ButM615an), QStringLiteral("clGray"));
        QCOMPARE(vcl(tool->butNormalBetrieb), QStringLiteral("clGray"));
        tool->PageValues[30] = QStringLiteral("x"); // not a number counts as 0: still no change
        tool->RefreshBalancingPage();
        QCOMPARE(vcl(tool->butNormalBetrieb), QStringLiteral("clGray"));
        tool->PageValues[30] = QStringLiteral("1");
        tool->RefreshBalancingPage();
        QCOMPARE(vcl(tool->butNormalBetrieb), QStringLiteral("clGray"));
        QCOMPARE(vcl(tool->but_invertiertBetrieb), QStringLiteral("clGreen"));
        QCOMPARE(tool->LastOperatingMode, 1);
    }

    void airVolumeButtons()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        int shown = 0;
        FormMain->ShowValueEntry = [&] { ++shown; };
        tool->PageValues = baseValues();
        tool->butLuftmenge30Click();
        QCOMPARE(shown, 1);
        const QString row = Commissioning::RowTexts(tool->File.einregulerung).at(35);
        QVERIFY(row.startsWith(QLatin1String("1;Luftmenge bei 30%;")));
        QCOMPARE(FormMain->ValueEntryRequest.RecordText, row);
        QCOMPARE(FormMain->ValueEntryRequest.ValueText, QStringLiteral("120"));
        QCOMPARE(FormMain->ValueEntryRequest.SelectAll, 1);
        tool->butLuftmenge90Click();
        QCOMPARE(shown, 2);
        QCOMPARE(FormMain->ValueEntryRequest.ValueText, QStringLiteral("350"));

        // A section that ends before row 36: a message naming it, and nothing else.
        tool->File.einregulerung = tool->File.einregulerung.mid(0, 36);
        rig.script->expectMessage(
            QStringLiteral("[einregulerung] der Inbetriebnahmedatei hat keine Zeile an Position 36"));
        tool->butLuftmenge90Click();
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(shown, 2);
        // No device chosen in the tree: the entry does not open.
        FormMain->CurrentModbusID = -1;
        tool->butLuftmenge30Click();
        QCOMPARE(shown, 2);
    }

    void comboWritesThatGoNowhere()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        // No entry chosen (text typed that names none).
        tool->cbox_zul[0]->setCurrentIndex(3);
        tool->cbox_zul[0]->setEditText(QStringLiteral("33 Prozent"));
        QCOMPARE(TBetriebnametool::SelectionIndex(tool->cbox_zul[0]), -1);
        tool->ComboWrite(tool->cbox_zul[0], QStringLiteral("C01_MADR"), 1);
        // An entry whose value is no whole number.
        tool->File.ListMonth[2] = QStringLiteral("5 Monate=fünf");
        tool->cbox_gfilterMonat->setCurrentIndex(2);
        tool->ComboWrite(tool->cbox_gfilterMonat, QStringLiteral("V05_MADR"), 7);
        // The memo says it in the installer's words, and claims no write result.
        const QString memo = tool->infomemo->toPlainText();
        QVERIFY2(memo.contains(QStringLiteral("LS1 Zuluft: \"33 Prozent\" ist kein Eintrag der Liste: nichts "
                                              "geschrieben")),
                 qPrintable(memo));
        QVERIFY2(memo.contains(QStringLiteral("Gerätefilter: der Listeneintrag \"5 Monate\" hat keine ganze Zahl zum "
                                              "Schreiben (\"fünf\"): nichts geschrieben")),
                 qPrintable(memo));
        QVERIFY(!memo.contains(QLatin1String("Write result")));
        QVERIFY(!memo.contains(QLatin1String("9999")));
        QVERIFY(!memo.contains(QLatin1String("Data written")));
        // Neither box keeps what was not written.
        QCOMPARE(tool->cbox_zul[0]->currentText(), QString());
        QCOMPARE(tool->cbox_gfilterMonat->currentIndex(), -1);
    }
};

QTEST_MAIN(TestBalancing)
#include "test_balancing.moc"
