// The maintenance windows' own rules, offscreen and without a link: the live display from a datalog line, the
// report window's satisfaction marks and consumptions, the hours window's grids.
#include "platform/stringgrid.h"
#include "tools/betriebsstunden.h"
#include "tools/servicebericht.h"
#include "tools/wartungtool.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// A datalog line of 641 fields: number, date, time, then the values; every value 0 unless given.
QString datalogLine(const QMap<int, QString> &values)
{
    QStringList fields(641, QStringLiteral("0"));
    fields[0] = QStringLiteral("5");
    fields[1] = QStringLiteral("01-02-2025");
    fields[2] = QStringLiteral("10:11:12");
    for (auto it = values.begin(); it != values.end(); ++it)
        fields[it.key()] = it.value();
    return fields.join(QLatin1Char(';')) + QLatin1Char(';');
}

QColor lamp(const QLabel *label)
{
    return label->palette().color(QPalette::Window);
}

} // namespace

class TestWartungWindows : public QObject
{
    Q_OBJECT

private slots:
    void liveDisplayFromTheNewestLine()
    {
        TWartungtool tool;
        QCOMPARE(tool.T1Lbl->text(), QStringLiteral("0.0°C"));
        QCOMPARE(tool.MeldungLbl->text(), QStringLiteral("(0) Kein Fehler"));
        QVERIFY(!tool.FehlerResetBtn->isEnabled());
        QCOMPARE(tool.HardwareIdLbl->text(), QStringLiteral("TQ815"));
        QCOMPARE(tool.ProgressBar1->maximum(), 33);
        QCOMPARE(tool.ScheiberpositionProgress->maximum(), 4);
        const QColor off = lamp(tool.BypassLbl);

        tool.AddDatalogLine(datalogLine({{3, "1450"},
                                         {4, "1380"},
                                         {8, "1245"},
                                         {44, "2150"},
                                         {52, "4"},
                                         {55, "312"},
                                         {64, "3"},
                                         {67, "2"},
                                         {72, "120"},
                                         {81, "-250"},
                                         {95, "4500"},
                                         {100, "1955"},
                                         {103, "800"},
                                         {108, "100"},
                                         {110, "35"},
                                         {111, "4500"},
                                         {127, "1"},
                                         {640, "107"}}));
        tool.UpdateDisplay();
        QCOMPARE(tool.T1Lbl->text(), QStringLiteral("19.6°C"));
        QCOMPARE(tool.T3Lbl->text(), QStringLiteral("8.0°C"));
        QCOMPARE(tool.findChild<QLabel *>(QStringLiteral("T6Lbl"))->text(), QStringLiteral("-2.5°C"));
        QCOMPARE(tool.findChild<QLabel *>(QStringLiteral("ZBPLbl"))->text(), QStringLiteral("21.5°C"));
        QCOMPARE(tool.findChild<QLabel *>(QStringLiteral("P19Lbl"))->text(), QStringLiteral("0.12"));
        QCOMPARE(tool.findChild<QLabel *>(QStringLiteral("P14Lbl"))->text(), QStringLiteral("4.50"));
        QCOMPARE(tool.findChild<QLabel *>(QStringLiteral("DrehzahlKompressorLbl"))->text(), QStringLiteral("4500"));
        QCOMPARE(tool.findChild<QLabel *>(QStringLiteral("DrehzahlZuluftLbl"))->text(), QStringLiteral("1450"));
        QCOMPARE(tool.ScheiberpositionProgress->value(), 3);
        QCOMPARE(tool.VersionText, QStringLiteral("1245/312/107"));
        QCOMPARE(tool.AktuelleSoftwareLbl->text(), QStringLiteral("HP/NP/ZBP: 1245/312/107"));
        QCOMPARE(tool.MeldungLbl->text(), QStringLiteral("Fehler, status im ErrorBits"));
        QCOMPARE(tool.MeldungLbl->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(tool.FehlerResetBtn->isEnabled());
        QCOMPARE(lamp(tool.BypassLbl), QColor(0, 255, 0));
        QCOMPARE(lamp(tool.WaermepumpeLbl), QColor(0, 255, 0));
        QCOMPARE(lamp(tool.VentilAbtauLbl), off);
        QCOMPARE(tool.KuehlLbl->text(), QStringLiteral("Kühl: 100"));
        QCOMPARE(tool.VorwaermeLbl->text(), QStringLiteral("Vorwärme: 35"));
        QCOMPARE(tool.HeizungLbl->text(), QStringLiteral("Heizung: 0"));

        // A field that is no integer leaves its control as it was; the version shows "-" for it.
        tool.AddDatalogLine(datalogLine({{8, "x"}, {52, "0"}, {67, "1"}, {100, "?"}, {127, ""}, {103, "-125"}}));
        tool.UpdateDisplay();
        QCOMPARE(tool.DatalogLines.size(), 1);
        QCOMPARE(tool.T1Lbl->text(), QStringLiteral("19.6°C"));
        QCOMPARE(tool.T3Lbl->text(), QStringLiteral("-1.3°C"));
        QCOMPARE(tool.VersionText, QStringLiteral("-/0/0"));
        QCOMPARE(tool.MeldungLbl->text(), QStringLiteral("(0) Kein Fehler"));
        QVERIFY(!tool.FehlerResetBtn->isEnabled());
        QCOMPARE(lamp(tool.BypassLbl), QColor(0, 255, 0));
        QCOMPARE(lamp(tool.WaermepumpeLbl), off);
    }

    void satisfactionMarks_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("service");
        QTest::addColumn<int>("anlage");
        QTest::newRow("2 and 5") << QStringLiteral("25") << 3 << 6;
        QTest::newRow("one character") << QStringLiteral("2") << 1 << 1;
        QTest::newRow("three characters") << QStringLiteral("253") << 1 << 1;
        QTest::newRow("not digits") << QStringLiteral("x4") << 1 << 5;
        QTest::newRow("outside 0..5") << QStringLiteral("92") << 1 << 3;
    }
    void satisfactionMarks()
    {
        QFETCH(QString, stored);
        QFETCH(int, service);
        QFETCH(int, anlage);
        TServiceberichtForm form;
        form.SetSatisfaction(QStringLiteral("44"));
        form.SetSatisfaction(stored);
        QCOMPARE(form.ServiceButtons->checkedButton()->text(), QString::number(service));
        QCOMPARE(form.AnlageButtons->checkedButton()->text(), QString::number(anlage));
        QCOMPARE(form.SatisfactionDigits(), QString::number(service - 1) + QString::number(anlage - 1));
    }

    void consumption_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no old reading") << QStringLiteral("0") << QStringLiteral("1234") << QStringLiteral("1234");
        QTest::newRow("old not a number") << QStringLiteral("") << QStringLiteral("77") << QStringLiteral("77");
        QTest::newRow("above old") << QStringLiteral("12345") << QStringLiteral("13000") << QStringLiteral("655");
        QTest::newRow("equal") << QStringLiteral("500") << QStringLiteral("500") << QStringLiteral("0");
        // Below the old reading: no consumption of another visit stands beside it.
        QTest::newRow("below old") << QStringLiteral("12345") << QStringLiteral("100") << QString();
        QTest::newRow("new not a number") << QStringLiteral("0") << QStringLiteral("abc") << QStringLiteral("0");
    }
    void consumption()
    {
        QFETCH(QString, old);
        QFETCH(QString, fresh);
        QFETCH(QString, shown);
        TServiceberichtForm form;
        form.HTVerbrauchLbl->setText(QStringLiteral("999"));
        form.HTAltLbl->setText(old);
        form.HTEdit->setText(fresh);
        QCOMPARE(form.HTVerbrauchLbl->text(), shown);
        form.NTAltLbl->setText(old);
        form.NTEdit->setText(fresh);
        QCOMPARE(form.NTVerbrauchLbl->text(), shown);
    }

    void clearFieldsKeepsTheReadings()
    {
        TServiceberichtForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Servicebericht"));
        QVERIFY(form.Button3->isHidden() && !form.Button3->isEnabled());
        form.nameEdit->setText(QStringLiteral("x"));
        form.HTAltLbl->setText(QStringLiteral("100"));
        form.HTEdit->setText(QStringLiteral("150"));
        form.SetSatisfaction(QStringLiteral("34"));
        form.ClearFields();
        QVERIFY(form.nameEdit->text().isEmpty() && form.HTEdit->text().isEmpty());
        QCOMPARE(form.HTAltLbl->text(), QStringLiteral("100"));
        QCOMPARE(form.SatisfactionDigits(), QStringLiteral("00"));
    }

    void hoursWindowRows()
    {
        TBetriebsStundenForm form;
        for (platform::StringGrid *grid : {form.aktuelleStringGrid, form.letzteWartungStringGrid}) {
            QCOMPARE(grid->rowCount(), 28);
            QCOMPARE(grid->columnCount(), 2);
            QCOMPARE(grid->columnWidth(0), 196);
            QCOMPARE(grid->cell(0, 0), QStringLiteral("Beschreibung"));
            QCOMPARE(grid->cell(1, 0), QStringLiteral("Stunde"));
            QCOMPARE(grid->cell(0, 5), QStringLiteral("WP-Kühlen"));
            QCOMPARE(grid->cell(0, 27), QStringLiteral("PTC Element 20"));
        }
        QCOMPARE(form.stundenSaveButton->text(), QStringLiteral("Speichern"));
    }
};

QTEST_MAIN(TestWartungWindows)
#include "test_wartung_windows.moc"
