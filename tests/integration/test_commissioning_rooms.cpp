// The commissioning tool's rooms, heating-module and sensor pages against the simulated commissioning unit: the
// panels the unit's masks build, their live values, renaming a room into the name registers, a mask changed in the
// unit, a rebuild that comes due while a rename runs, and the sensors' room pointers.
#include "integration/qzv_rig.h"
#include "link/modbuspanel.h"
#include "tools/categorypanels.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int WaitMs = 20000;

// Scripted answers, with something done while the input box would be open (it is modal and pumps events).
class AskingPrompts : public platform::ScriptedPrompts
{
public:
    std::function<void()> WhileAsking;
    bool inputQuery(const QString &caption, const QString &prompt, QString &value, bool secret) override
    {
        if (WhileAsking)
            WhileAsking();
        return ScriptedPrompts::inputQuery(caption, prompt, value, secret);
    }
};

// The input box as a technician uses it: "+ text" adds text at the end of what the box shows (End, then typing),
// anything else replaces it. What the box showed is kept.
class TypingPrompts : public platform::ScriptedPrompts
{
public:
    QString Typed, Shown;
    bool inputQuery(const QString &, const QString &, QString &value, bool) override
    {
        Shown = value;
        value = Typed.startsWith(QLatin1Char('+')) ? value + QLatin1Char(' ') + Typed.mid(2) : Typed;
        return true;
    }
};

QStringList panelNames(const TCategoryPanelGroup *group)
{
    QStringList names;
    for (const TCategoryPanel *panel : group->Panels())
        names << panel->objectName();
    return names;
}

} // namespace

class TestCommissioningRooms : public QObject
{
    Q_OBJECT

    // Started, then Next until the page; true once the page's first tick has run.
    static bool onPage(QzvRig &rig, QWidget *(*page)(TBetriebnametool *), QString &why)
    {
        if (!rig.begin(why) || !rig.start(why))
            return false;
        QWidget *target = page(rig.tool);
        for (int i = 0; i < 3 && rig.tool->Steppage->currentWidget() != target; ++i)
            rig.tool->ButNextClick();
        if (rig.tool->Steppage->currentWidget() != target) {
            why = QStringLiteral("the page was not reached");
            return false;
        }
        return true;
    }
    static QWidget *rooms(TBetriebnametool *tool) { return tool->Raumkonfiguration; }
    static QWidget *heating(TBetriebnametool *tool) { return tool->Heizmodulkonfiguration; }
    static QWidget *sensors(TBetriebnametool *tool) { return tool->Sensorkonfiguration; }

    template <typename T> static T *control(QzvRig &rig, const QString &name) { return rig.tool->findChild<T *>(name); }

    static QVector<QPair<int, int>> nameWrites(int entry, const QString &name)
    {
        QVector<QPair<int, int>> writes;
        const QVector<int> values = Commissioning::EncodeRoomName(name);
        for (int j = 0; j < values.size(); ++j)
            writes.append({620 + 10 * entry + j, values.at(j)});
        return writes;
    }

private slots:
    void initTestCase() { platform::setTimeScale(0.01); }

    void roomsPageShowsTheUnit()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(onPage(rig, &rooms, why), qPrintable(why));
        const QStringList expected{"Room20", "Room1", "Room3"};
        QVERIFY(QTest::qWaitFor([&] { return panelNames(rig.tool->raumbox) == expected; }, WaitMs));
        QVERIFY(QTest::qWaitFor(
            [&] { return control<QLabel>(rig, "LabIst_Room1")->text() == QStringLiteral("Ist:21.5 °C"); }, WaitMs));
        QCOMPARE(control<QLabel>(rig, "LabName_Room3")->text(), QStringLiteral("Schlafzimmer Süd").leftJustified(20));
        QCOMPARE(control<QLabel>(rig, "LabSoll_Room1")->text(), QStringLiteral("Soll:22 °C"));
        QCOMPARE(control<QLabel>(rig, "LabIst_Room20")->text(), QStringLiteral("Ist:22.3 °C"));
        QCOMPARE(control<QLabel>(rig, "LabMeldung_Room3")->text(), QStringLiteral("Keine Kommunikation"));
        QCOMPARE(control<QLabel>(rig, "LabMeldung_Room1")->text(), QStringLiteral("Kommunikation OK"));
        QCOMPARE(control<QPushButton>(rig, "RoomRaum34")->text(), QStringLiteral("Tasten gesperrt"));
        QCOMPARE(control<QPushButton>(rig, "RoomRaum203")->text(), QStringLiteral("Heizen frei"));
        QCOMPARE(rig.tool->labHBDEistwert->text(), QStringLiteral("Ist:22.3 °C"));
        QCOMPARE(rig.tool->LabHBDEName->text(), QStringLiteral("Zentrale Anzeige").leftJustified(20));
        QVERIFY(!rig.tool->CategoryPanelGroupHBDE->isVisibleTo(rig.tool));
    }

    // A room renamed in the unit during the run (a setpoint file, the unit's panel): the panel and the rename box
    // take the name from the unit's lines.
    void aNameChangedInTheUnitIsShown()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(onPage(rig, &rooms, why), qPrintable(why));
        QVERIFY(QTest::qWaitFor([&] { return control<QPushButton>(rig, "RoomRaum200"); }, WaitMs));
        const QString renamed = QStringLiteral("Wintergarten");
        const QVector<int> values = Commissioning::EncodeRoomName(renamed);
        for (int j = 0; j < values.size(); ++j)
            rig.controller.setHolding(1, 630 + j, quint16(values.at(j)));
        QVERIFY(QTest::qWaitFor(
            [&] { return control<QLabel>(rig, "LabName_Room20")->text() == renamed.leftJustified(20); }, WaitMs));
        auto typing = std::make_unique<TypingPrompts>();
        TypingPrompts *used = typing.get();
        used->Typed = QStringLiteral("+ Nord");
        std::unique_ptr<platform::Prompts> previous = platform::installPrompts(std::move(typing));
        control<QPushButton>(rig, "RoomRaum200")->click();
        const std::unique_ptr<platform::Prompts> done = platform::installPrompts(std::move(previous));
        QCOMPARE(used->Shown, renamed);
        QVERIFY2(used->failures().isEmpty(), qPrintable(used->failures().join('\n')));
        QCOMPARE(rig.tool->RoomNames.at(1), QStringLiteral("Wintergarten Nord").leftJustified(20));
    }

    void renamingRoom20WritesItsRegisters()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(onPage(rig, &rooms, why), qPrintable(why));
        QVERIFY(QTest::qWaitFor([&] { return control<QPushButton>(rig, "RoomRaum200"); }, WaitMs));
        const QString name = QStringLiteral("Bäder €");
        rig.rig.script->answerInput(name, QStringLiteral("Raumname max 20 Buchstaben"));
        const int first = rig.nextTransaction();
        control<QPushButton>(rig, "RoomRaum200")->click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n') + rig.memo()));
        QCOMPARE(rig.writesFrom(first), nameWrites(1, name));
        QCOMPARE(rig.controller.holding(1, 630), quint16(0x42E4)); // "Bä", the first character high
        QCOMPARE(rig.controller.holding(1, 633), quint16(0x8000)); // "€" and nothing
        // Read back from the unit, as it holds it: padded to 20.
        QCOMPARE(rig.tool->RoomNames.at(1), name.leftJustified(20));
        QVERIFY(QTest::qWaitFor(
            [&] { return control<QLabel>(rig, "LabName_Room20")->text() == name.leftJustified(20); }, WaitMs));
        QCOMPARE(int(rig.memo().count(QStringLiteral("Raumname \"Bäder €\": "))), 10);

        // The central display's name (entry 0), from its hidden panel.
        rig.rig.script->answerInput(QStringLiteral("Flur"), QStringLiteral("HBDE name"));
        const int display = rig.nextTransaction();
        rig.tool->ButHBDEBezeinung->click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.writesFrom(display), nameWrites(0, QStringLiteral("Flur")));
        QCOMPARE(rig.tool->LabHBDEName->text(), QStringLiteral("Flur").leftJustified(20));
    }

    // A rename the unit refuses part-way: the tool reads back what the unit now holds, says so, and offers the old
    // name back. One refused at its first register leaves the old name, and says that.
    void aRefusedRenameSaysWhatTheUnitHolds_data()
    {
        QTest::addColumn<int>("refused");
        QTest::addColumn<bool>("restore");
        QTest::newRow("first register") << 640 << false;
        QTest::newRow("part-way, old name kept as it is") << 641 << false;
        QTest::newRow("part-way, old name written back") << 641 << true;
    }
    void aRefusedRenameSaysWhatTheUnitHolds()
    {
        QFETCH(int, refused);
        QFETCH(bool, restore);
        QzvRig rig;
        QString why;
        QVERIFY2(onPage(rig, &rooms, why), qPrintable(why));
        QVERIFY(QTest::qWaitFor([&] { return control<QPushButton>(rig, "RoomRaum10"); }, WaitMs));
        const QString kept = QStringLiteral("Küche").leftJustified(20); // room 1, entry 2, registers 640 to 649
        QCOMPARE(rig.tool->RoomNames.at(2), kept);
        rig.controller.failRequests(1, 6, refused, 3, sim::Fault::exception(sim::ServerDeviceFailure));
        rig.rig.script->answerInput(QStringLiteral("Abstellraum"), QStringLiteral("Raumname max 20 Buchstaben"));
        if (refused == 640) {
            rig.rig.script->expectMessage(
                QStringLiteral("Der Raumname \"Abstellraum\" wurde nicht geschrieben: das Gerät behält \"Küche\"."));
        } else {
            rig.rig.script->answerQuestion(restore ? platform::Button::Yes : platform::Button::No,
                                           QStringLiteral("Der Raumname \"Abstellraum\" wurde nur zum Teil "
                                                          "geschrieben: das Gerät hält jetzt \"Abche\". Den alten "
                                                          "Namen \"Küche\" zurückschreiben?"));
        }
        control<QPushButton>(rig, "RoomRaum10")->click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n') + rig.memo()));
        QCOMPARE(rig.rig.script->pending(), 0);
        const QString held = refused == 640 || restore ? kept : QStringLiteral("Abche").leftJustified(20);
        QCOMPARE(rig.tool->RoomNames.at(2), held);
        QVERIFY(QTest::qWaitFor([&] { return control<QLabel>(rig, "LabName_Room1")->text() == held; }, WaitMs));
    }

    // The box starts from the name as the technician sees it, so text added at its end is kept; a name the unit
    // cannot hold is refused with the reason, before anything is written; one of 20 characters is written whole.
    void renameStartsFromTheTrimmedNameAndTakesOnlyWhatTheUnitHolds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("expected"); // the name written, when it is
        QTest::newRow("end + OG") << QStringLiteral("+ OG") << QString() << QStringLiteral("Wohnzimmer OG");
        QTest::newRow("20 characters") << QStringLiteral("Wohnzimmer mit Balk.") << QString()
                                       << QStringLiteral("Wohnzimmer mit Balk.");
        QTest::newRow("21 characters") << QStringLiteral("Wohnzimmer mit Balkon") << QStringLiteral("21 Zeichen")
                                       << QString();
        QTest::newRow("Omega") << QStringLiteral("Raum Ω") << QStringLiteral("die Zeichen Ω nicht") << QString();
        QTest::newRow("emoji") << QStringLiteral("Bad 🛁") << QStringLiteral("die Zeichen 🛁 nicht") << QString();
    }
    void renameStartsFromTheTrimmedNameAndTakesOnlyWhatTheUnitHolds()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, expected);
        QzvRig rig;
        QString why;
        QVERIFY2(onPage(rig, &rooms, why), qPrintable(why));
        QVERIFY(QTest::qWaitFor([&] { return control<QPushButton>(rig, "RoomRaum200"); }, WaitMs));
        auto typing = std::make_unique<TypingPrompts>();
        TypingPrompts *used = typing.get();
        used->Typed = typed;
        if (!refusal.isEmpty())
            used->expectMessage(refusal);
        std::unique_ptr<platform::Prompts> previous = platform::installPrompts(std::move(typing));
        const int first = rig.nextTransaction();
        control<QPushButton>(rig, "RoomRaum200")->click();
        const std::unique_ptr<platform::Prompts> done = platform::installPrompts(std::move(previous));
        QCOMPARE(used->Shown, QStringLiteral("Wohnzimmer"));
        QVERIFY2(used->failures().isEmpty(), qPrintable(used->failures().join('\n')));
        QCOMPARE(used->pending(), 0);
        if (!refusal.isEmpty()) {
            QVERIFY(rig.writesFrom(first).isEmpty());
            return;
        }
        QCOMPARE(rig.writesFrom(first), nameWrites(1, expected));
        QCOMPARE(rig.tool->RoomNames.at(1), expected.leftJustified(20));
    }

    // The unit acknowledges every register of a rename but keeps its name: the panel shows what it holds, and the
    // technician is told.
    void aRenameTheUnitDoesNotKeepIsTold()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(onPage(rig, &rooms, why), qPrintable(why));
        QVERIFY(QTest::qWaitFor([&] { return control<QPushButton>(rig, "RoomRaum10"); }, WaitMs));
        for (int reg = 640; reg < 650; ++reg)
            rig.controller.failRequests(1, 6, reg, 1, sim::Fault::unstored());
        rig.rig.script->answerInput(QStringLiteral("Kinderzimmer"), QStringLiteral("Raumname max 20 Buchstaben"));
        rig.rig.script->expectMessage(
            QStringLiteral("Das Gerät hat den Raumnamen \"Kinderzimmer\" bestätigt, hält aber \"Küche\"."));
        control<QPushButton>(rig, "RoomRaum10")->click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n') + rig.memo()));
        QCOMPARE(rig.rig.script->pending(), 0);
        QCOMPARE(rig.tool->RoomNames.at(2), QStringLiteral("Küche").leftJustified(20));
        QVERIFY(QTest::qWaitFor(
            [&] { return control<QLabel>(rig, "LabName_Room1")->text() == QStringLiteral("Küche").leftJustified(20); },
            WaitMs));
    }

    void aChangedMaskRebuildsThePanels()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(onPage(rig, &rooms, why), qPrintable(why));
        QVERIFY(QTest::qWaitFor([&] { return rig.tool->raumbox->Panels().size() == 3; }, WaitMs));
        rig.controller.setHolding(1, 201, 0); // room 20 off
        rig.controller.setHolding(1, 200, 6); // rooms 2 and 3
        const QStringList expected{"Room2", "Room3"};
        QVERIFY(QTest::qWaitFor([&] { return panelNames(rig.tool->raumbox) == expected; }, WaitMs));
        QCOMPARE(rig.tool->LastRoomMask, 6);
    }

    // The ticks that find a new mask while a rename runs (its input box, then its ten writes, all pump events) must
    // leave the panels alone: the rename's own button is on one of them.
    void aRebuildWaitsForTheRename()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(onPage(rig, &rooms, why), qPrintable(why));
        QVERIFY(QTest::qWaitFor([&] { return rig.tool->raumbox->Panels().size() == 3; }, WaitMs));
        const QStringList before = panelNames(rig.tool->raumbox);
        QPointer<QPushButton> button = control<QPushButton>(rig, "RoomRaum10");
        bool seen = false;
        QStringList panelsMeanwhile;
        auto prompts = std::make_unique<AskingPrompts>();
        prompts->answerInput(QStringLiteral("Speisekammer"), QStringLiteral("Raumname max 20 Buchstaben"));
        prompts->WhileAsking = [&] {
            rig.controller.setHolding(1, 200, 7); // room 2 joins while the user types
            seen = QTest::qWaitFor([&] { return rig.tool->PageValues.value(0) == QLatin1String("7"); }, WaitMs);
            rig.moreLines(2); // several ticks with the new mask
            panelsMeanwhile = panelNames(rig.tool->raumbox);
        };
        std::unique_ptr<platform::Prompts> previous = platform::installPrompts(std::move(prompts));
        button->click();
        const std::unique_ptr<platform::Prompts> used = platform::installPrompts(std::move(previous));
        QCOMPARE(static_cast<AskingPrompts &>(*used).pending(), 0);
        QVERIFY(seen);
        QCOMPARE(panelsMeanwhile, before);
        QCOMPARE(rig.controller.holding(1, 640), quint16(0x5370)); // "Sp": the rename went through
        const QStringList expected{"Room20", "Room1", "Room2", "Room3"};
        QVERIFY(QTest::qWaitFor([&] { return panelNames(rig.tool->raumbox) == expected; }, WaitMs));
        QVERIFY(QTest::qWaitFor([&] { return button.isNull(); }, WaitMs)); // the old panels are gone
    }

    void heatingPageShowsTheModules()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(onPage(rig, &heating, why), qPrintable(why));
        QVERIFY(QTest::qWaitFor([&] { return !rig.tool->GroupBox_H2->isHidden(); }, WaitMs));
        QVERIFY(!rig.tool->GroupBox_H1->isHidden());
        QCOMPARE(rig.tool->CBox_H1_K[0]->currentIndex(), 1);
        QCOMPARE(rig.tool->CBox_H1_K[2]->currentIndex(), 20);
        QCOMPARE(rig.tool->CBox_H2_E[1]->currentIndex(), 2);
        rig.controller.setHolding(1, 202, 1);
        QVERIFY(QTest::qWaitFor([&] { return rig.tool->GroupBox_H2->isHidden(); }, WaitMs));
        QVERIFY(!rig.tool->GroupBox_H1->isHidden());
    }

    void sensorPanelsPointAtRooms()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(onPage(rig, &sensors, why), qPrintable(why));
        const QStringList expected{"Sensor2", "Sensor5"};
        QVERIFY(QTest::qWaitFor([&] { return panelNames(rig.tool->sensorbox) == expected; }, WaitMs));
        QVERIFY(QTest::qWaitFor(
            [&] { return control<QLabel>(rig, "LabHum_Sensor2")->text() == QStringLiteral("Ist:46 %"); }, WaitMs));
        QCOMPARE(control<QLabel>(rig, "LabCO2_Sensor5")->text(), QStringLiteral("Ist:770 ppm"));
        QCOMPARE(control<QLabel>(rig, "LabName_Sensor2")->text(), QStringLiteral("Küche").leftJustified(20));
        QCOMPARE(control<QLabel>(rig, "LabName_Sensor5")->text(), QStringLiteral("Wohnzimmer").leftJustified(20));

        // A choice writes its index as the sensor's room pointer.
        auto *box = control<QComboBox>(rig, "Cbox_Sensor5");
        int first = rig.nextTransaction();
        box->setCurrentIndex(6);
        Q_EMIT box->activated(6);
        QCOMPARE(rig.writesFrom(first), (QVector<QPair<int, int>>{{345, 6}}));
        // Text that names no entry writes nothing.
        first = rig.nextTransaction();
        box->setEditText(QStringLiteral("Dachboden"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QVERIFY(rig.memo().contains(
            QStringLiteral("Sensor5 Raumzeiger: \"Dachboden\" ist kein Eintrag der Liste: nichts geschrieben")));

        // The sensor's button renames the room it points at: sensor 2 points at 3, room-name entry 2.
        rig.rig.script->answerInput(QStringLiteral("Kochnische"), QStringLiteral("Raumname max 20 Buchstaben"));
        control<QPushButton>(rig, "SensorSensor20")->click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.writesFrom(first), nameWrites(2, QStringLiteral("Kochnische")));
    }
};

QTEST_MAIN(TestCommissioningRooms)
#include "test_commissioning_rooms.moc"
