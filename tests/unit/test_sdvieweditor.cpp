// The name/value editor control: its kind, its labels, and the binding of a window's editors to setpoint rows
// and datapoint lines, and their values from datalog lines.
#include "link/apptools.h"
#include "mainwindow/sdvieweditor.h"
#include "platform/stringgrid.h"

#include <QLabel>
#include <QTest>
#include <memory>
#include <vector>

namespace {

using Grids = std::vector<std::unique_ptr<platform::StringGrid>>;

// A register grid as the link fills it: the row number in cell 0, then the descriptor fields.
std::unique_ptr<platform::StringGrid> grid(QStringList records)
{
    // ListToGrid fills the grid from the records; as the header says, cell 0 holds the row number,
    // which is why the tests read the name as field 1 of RowText and the id as field 18.
    auto g = std::make_unique<platform::StringGrid>();
    AppTools::ListToGrid(records, *g);
    return g;
}

// name;;min;max;decimals;offset;register;position;type;;;;;;group;;;id;
QString row(const QString &name, const QString &decimals, const QString &offset, const QString &position,
            const QString &id)
{
    // Every row built here has minimum 0, maximum 500, register 7, type 1 and group "Group"; for
    // example row("Fan", "0", "0", "3", "5") gives "Fan;;0;500;0;0;7;3;1;;;;;;Group;;;5;". The id
    // is field 17 of the record and becomes field 18 once the row number is put in front of it. A
    // minimum of 0 keeps these setpoints unsigned.
    return name + QStringLiteral(";;0;500;") + decimals + QLatin1Char(';') + offset + QStringLiteral(";7;") + position +
           QStringLiteral(";1;;;;;;Group;;;") + id + QLatin1Char(';');
}

// name;axis;colour;position;offset;decimals;type;;;;;;plotted;id;
QString point(const QString &name, const QString &position, const QString &offset, const QString &decimals,
              const QString &id)
{
    // Every point built here has axis 1, colour clRed, type 0 and plotted 1; type 0 makes the
    // datapoint signed, as the -3 in updateFromLines shows.
    return name + QStringLiteral(";1;clRed;") + position + QLatin1Char(';') + offset + QLatin1Char(';') + decimals +
           QStringLiteral(";0;;;;;;1;") + id + QLatin1Char(';');
}

// Filled by the click handler in clickReportsRowAndValue: the last sender, the last row and value
// texts, and how many clicks arrived.
struct Click
{
    QObject *sender = nullptr;
    QString rowText, valueText;
    int count = 0;
};

} // namespace

class TestSDViewEditor : public QObject
{
    Q_OBJECT
private:
    // Recreated by init before each test and deleted by cleanup, so the editors of one test, all
    // children of this form, are gone before the next test calls BindViewEditors.
    std::unique_ptr<QWidget> m_form;

    // Makes an editor the way the window would: owned by parent, or by the form when no parent is
    // given, so the form always reaches it as a descendant. DesignName is the name
    // UnbindViewEditors puts back, which the tests check as " design".
    TSDViewEditor *add(TValueType type, int id, QWidget *parent = nullptr)
    {
        auto *e = new TSDViewEditor(parent ? parent : m_form.get());
        e->SetValueType(type);
        e->SetValueID(id);
        e->DesignName = QStringLiteral(" design");
        return e;
    }

private slots:
    // init and cleanup run around every test function, and around each data row of values as well.
    void init() { m_form = std::make_unique<QWidget>(); }
    void cleanup() { m_form.reset(); }

    void kindAndLabels()
    {
        TSDViewEditor e;
        // A free editor that belongs to no form starts as a Setpoint with a 41-pixel value label,
        // a pointing-hand cursor, a centred value text and a left-aligned name.
        QCOMPARE(e.ValueType(), TValueType::Setpoint);
        QCOMPARE(e.ValueLabelWidth(), 41);
        QCOMPARE(e.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(e.ValueTextLabel->palette().color(QPalette::Window), QColor(0xDA, 0xE3, 0xF3));
        QCOMPARE(e.ValueTextLabel->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(e.ValueNameLabel->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

        e.show(); // a hidden widget gets its resize events when it is shown
        e.resize(200, 20);
        // The value label takes the right 41 pixels, starting at 200 - 41 = 159, and the name
        // label stops one pixel short of it, so it is 159 - 1 = 158 wide.
        QCOMPARE(e.ValueTextLabel->geometry(), QRect(159, 0, 41, 20));
        QCOMPARE(e.ValueNameLabel->geometry(), QRect(0, 0, 158, 20));
        e.SetValueLabelWidth(60);
        // A new value-label width takes effect at once: the label starts at 200 - 60 = 140, which
        // leaves 139 pixels for the name.
        QCOMPARE(e.ValueTextLabel->geometry(), QRect(140, 0, 60, 20));
        QCOMPARE(e.ValueNameLabel->width(), 139);
        e.resize(0, 20); // a zero-width editor keeps labels of no negative size
        QCOMPARE(e.ValueNameLabel->width(), 0);

        // The kind it already has changes neither cursor nor colours.
        e.setCursor(Qt::CrossCursor);
        e.SetValueType(TValueType::Setpoint);
        QCOMPARE(e.cursor().shape(), Qt::CrossCursor);
        // Only a change of kind resets the cursor, here to the arrow, and the value background. A
        // datapoint stays enabled even though it never gets a click handler.
        e.SetValueType(TValueType::Datapoint);
        QCOMPARE(e.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(e.ValueTextLabel->palette().color(QPalette::Window), QColor(0xE2, 0xF0, 0xD9));
        QVERIFY(e.isEnabled());

        // Both texts are shown exactly as given, leading blank included.
        e.SetValueName(QStringLiteral(" Name"));
        e.SetValueText(QStringLiteral("1.5"));
        QCOMPARE(e.ValueNameLabel->text(), QStringLiteral(" Name"));
        QCOMPARE(e.ValueTextLabel->text(), QStringLiteral("1.5"));
        // The changed copy has to go back through SetValueTextFont before the value label shows
        // it.
        QFont bold = e.ValueTextFont();
        bold.setBold(true);
        e.SetValueTextFont(bold);
        QVERIFY(e.ValueTextLabel->font().bold());
    }

    void bindsSetpointsAndDatapoints()
    {
        // Ids 39 and 40 are found in the grids, and 0 and 77 are not. Id 27 is found among the
        // points, while 39 as a datapoint is looked for among the points only.
        TSDViewEditor *room = add(TValueType::Setpoint, 39);
        TSDViewEditor *twice = add(TValueType::Setpoint, 40);
        TSDViewEditor *noId = add(TValueType::Setpoint, 0);
        TSDViewEditor *t1 = add(TValueType::Datapoint, 27);
        TSDViewEditor *datapointWithSetpointId = add(TValueType::Datapoint, 39);
        TSDViewEditor *unmatched = add(TValueType::Setpoint, 77);
        Grids grids;
        // The first grid holds a name with a tab, a row for id 40 that the later grid overrides,
        // and rows whose id is empty or not a number. Those last two are not reported as problems.
        grids.push_back(
            grid({row(QStringLiteral("Room\ttemp"), "1", "0", "8", "39"),
                  row(QStringLiteral("First"), "0", "0", "9", "40"), row(QStringLiteral("No id"), "0", "0", "10", ""),
                  row(QStringLiteral("Not a number"), "0", "0", "11", "x")}));
        grids.push_back(grid({row(QStringLiteral("Second"), "2", "-5", "12", "40")}));
        // The blanks around a point's name and the tab inside it are dropped, giving " T1Outdoor"
        // with the single leading blank that every bound name gets.
        const QStringList points = {point(QStringLiteral("  T1\tOutdoor  "), "43", "5", "1", "27"),
                                    point(QStringLiteral("Other"), "44", "0", "0", "28")};
        int clicks = 0;
        // Counts clicks; neither binding nor unbinding may raise it above 0.
        const TValueClickEvent onClick = [&](QObject *, const QString &, const QString &) { ++clicks; };

        const QStringList problems = BindViewEditors(*m_form, grids, onClick, points);
        // Each problem is a text naming a bad line; if any appear, the failure message lists them
        // one per line.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));

        QVERIFY(room->Bound);
        // The tab is removed from both the shown name and the tooltip, and the tooltip has no
        // leading blank, while RowText keeps the row's raw field.
        QCOMPARE(room->ValueName(), QStringLiteral(" Roomtemp"));
        QCOMPARE(room->toolTip(), QStringLiteral("Roomtemp"));
        QCOMPARE(room->Decimals, 1);
        QCOMPARE(room->Offset, 0);
        // Decimals, Offset and DataIndex come from the row's decimals, offset and position fields:
        // 1, 0 and 8.
        QCOMPARE(room->DataIndex, 8);
        QCOMPARE(AppTools::GetRecordField(room->RowText, 1), QStringLiteral("Room\ttemp"));
        QCOMPARE(AppTools::GetRecordField(room->RowText, 18), QStringLiteral("39"));
        // Only a bound setpoint gets the handler passed to BindViewEditors.
        QVERIFY(room->OnValueClick);
        // The later of two matching rows wins, across grids.
        QCOMPARE(twice->ValueName(), QStringLiteral(" Second"));
        QCOMPARE(twice->Decimals, 2);
        QCOMPARE(twice->Offset, -5);
        QCOMPARE(twice->DataIndex, 12);

        // The point's position, offset and decimals fields give DataIndex 43, Offset 5 and
        // Decimals 1.
        QCOMPARE(t1->ValueName(), QStringLiteral(" T1Outdoor"));
        QCOMPARE(t1->DataIndex, 43);
        QCOMPARE(t1->Offset, 5);
        QCOMPARE(t1->Decimals, 1);
        QVERIFY(!t1->OnValueClick);
        // A datapoint looks among the datapoints only, and never gets the click.
        QVERIFY(!datapointWithSetpointId->Bound);
        QVERIFY(!datapointWithSetpointId->OnValueClick);

        // An id of 0 binds nothing, though rows without an id or with no number there exist.
        for (TSDViewEditor *e : {noId, unmatched}) {
            QVERIFY(!e->Bound);
            QVERIFY(!e->OnValueClick);
            // When nothing binds, the name stays empty; DesignName only comes back on unbinding.
            QCOMPARE(e->ValueName(), QString());
            QCOMPARE(e->DataIndex, 0);
        }

        // Unbinding gives the editor back as the window made it.
        room->SetValueText(QStringLiteral("21.0"));
        UnbindViewEditors(*m_form);
        QVERIFY(!room->Bound);
        QVERIFY(!room->OnValueClick);
        // The name goes back to DesignName, while the value text, RowText, Decimals and DataIndex
        // go back to empty or 0.
        QCOMPARE(room->ValueName(), QStringLiteral(" design"));
        QCOMPARE(room->ValueText(), QString());
        QCOMPARE(room->RowText, QString());
        QCOMPARE(room->Decimals, 0);
        QCOMPARE(room->DataIndex, 0);
        QCOMPARE(clicks, 0);
    }

    void unreadableLinesAndRowsAreSkipped()
    {
        // Ids 1 and 2 are setpoints and 3 and 4 are datapoints; the good row and the row with bad
        // decimals share id 1.
        TSDViewEditor *a = add(TValueType::Setpoint, 1);
        TSDViewEditor *b = add(TValueType::Setpoint, 2);
        TSDViewEditor *c = add(TValueType::Datapoint, 3);
        TSDViewEditor *d = add(TValueType::Datapoint, 4);
        Grids grids;
        grids.push_back(grid({row(QStringLiteral("Good"), "1", "0", "8", "1"),
                              row(QStringLiteral("Bad decimals"), "one", "0", "9", "1"),
                              row(QStringLiteral("Bad position"), "0", "0", "x", "2")}));
        const QStringList points = {point(QStringLiteral("Bad id"), "20", "0", "0", "four"),
                                    point(QStringLiteral("Bad offset"), "21", "x", "0", "3"),
                                    point(QStringLiteral("Good point"), "22", "0", "0", "4")};
        // An empty click handler is accepted. Each unreadable row or point yields exactly one
        // problem that names it, four in all.
        const QStringList problems = BindViewEditors(*m_form, grids, {}, points);
        QCOMPARE(problems.size(), 4);
        QCOMPARE(problems.filter(QStringLiteral("Bad decimals")).size(), 1);
        QCOMPARE(problems.filter(QStringLiteral("Bad position")).size(), 1);
        QCOMPARE(problems.filter(QStringLiteral("Bad id")).size(), 1);
        QCOMPARE(problems.filter(QStringLiteral("Bad offset")).size(), 1);
        // The bad row after the good one does not undo it; the editors after a bad line still bind.
        QCOMPARE(a->ValueName(), QStringLiteral(" Good"));
        // b's only row has "x" as its position and c's only point has "x" as its offset, so
        // neither editor binds.
        QVERIFY(!b->Bound);
        QVERIFY(!c->Bound);
        QCOMPARE(d->ValueName(), QStringLiteral(" Good point"));
    }

    void walksInCreationOrder()
    {
        // a is created under second before b is created under first, and is then moved under
        // first.
        auto *first = new QWidget(m_form.get());
        auto *second = new QWidget(m_form.get());
        TSDViewEditor *a = add(TValueType::Setpoint, 1, second);
        TSDViewEditor *b = add(TValueType::Setpoint, 2, first);
        TSDViewEditor *c = add(TValueType::Setpoint, 3, second);
        a->setParent(first); // layouts reparent; the order stays the one of creation
        // ViewEditorsOf follows the order of creation across the whole form, not the order of the
        // widget tree.
        QCOMPARE(ViewEditorsOf(*m_form), (QList<TSDViewEditor *>{a, b, c}));
    }

    void values_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("signedValue");
        QTest::addColumn<QString>("text");
        // The field is reduced to its low 16 bits, so "-1" unsigned reads as 65535, divided by 10
        // for one decimal: 6553.5. Read signed, it is -1, shown as -0.1; 65535 read signed is -1
        // as well.
        QTest::newRow("-1 unsigned") << "-1" << 1 << 0 << false << "6553.5";
        QTest::newRow("-1 signed") << "-1" << 1 << 0 << true << "-0.1";
        QTest::newRow("-30 signed: the defrost start") << "-30" << 1 << 0 << true << "-3.0";
        QTest::newRow("most negative signed") << "-32768" << 0 << 0 << true << "-32768";
        QTest::newRow("65535 signed is -1") << "65535" << 0 << 0 << true << "-1";
        QTest::newRow("positive signed") << "215" << 1 << 0 << true << "21.5";
        QTest::newRow("one decimal") << "215" << 1 << 0 << false << "21.5";
        // The offset is added in raw units before scaling: 250 - 40 = 210. Likewise 70000 keeps
        // its low 16 bits, 70000 - 65536 = 4464.
        QTest::newRow("offset") << "250" << 0 << -40 << false << "210";
        QTest::newRow("low 16 bits") << "70000" << 0 << 0 << false << "4464";
        QTest::newRow("two decimals padded") << "130" << 2 << 0 << false << "1.30";
        QTest::newRow("five significant digits") << "12345" << 3 << 0 << false << "12.345";
        // 65535 + 100000 = 165535; divided by 10 this is 16553.5, rounded to five significant
        // digits it is 16554, shown with one decimal. Decimals of -2 scale up instead, to 6553500,
        // which has seven digits and so is shown in exponent form.
        QTest::newRow("rounded to five digits") << "65535" << 1 << 100000 << false << "16554.0";
        QTest::newRow("more than five digits: exponent") << "65535" << -2 << 0 << false << "6.5535E+06";
        QTest::newRow("not a number is 0") << "abc" << 1 << 0 << true << "0.0";
        QTest::newRow("empty field shows nothing") << "" << 1 << 0 << true << "";
    }

    // ViewEditorValueText is the conversion the editors apply to a datalog field, tested here
    // without any editor.
    void values()
    {
        QFETCH(QString, field);
        QFETCH(int, decimals);
        QFETCH(int, offset);
        QFETCH(bool, signedValue);
        QFETCH(QString, text);
        QCOMPARE(ViewEditorValueText(field, decimals, offset, signedValue), text);
    }

    // A setpoint row whose minimum is below 0 and a datapoint of a signed type show a negative register as the
    // setpoint grid and the graph do; a row from 0 on, a bit channel and a type from 200 on stay unsigned.
    void signednessFollowsTheRowAndTheType()
    {
        // Ids 90 to 92 match the three setpoint rows, whose minimums are -100, 0 and -0.5; the
        // points with ids 27, 47 and 23 have types 0, 200 and 100.
        TSDViewEditor *defrost = add(TValueType::Setpoint, 90);
        TSDViewEditor *stop = add(TValueType::Setpoint, 91);
        TSDViewEditor *halfBelow = add(TValueType::Setpoint, 92);
        TSDViewEditor *outdoor = add(TValueType::Datapoint, 27);
        TSDViewEditor *co2 = add(TValueType::Datapoint, 47);
        TSDViewEditor *bits = add(TValueType::Datapoint, 23);
        Grids grids;
        grids.push_back(grid({QStringLiteral("Defrost start;;-100;50;1;0;90;3;1;;;;;;Defrost;;;90;"),
                              QStringLiteral("Defrost stop;;0;150;1;0;91;3;1;;;;;;Defrost;;;91;"),
                              QStringLiteral("Half below;;-0.5;150;1;0;92;3;1;;;;;;Defrost;;;92;")}));
        const QStringList points = {QStringLiteral("T1 Outdoor;1;clBlue;4;0;1;0;;;;;;1;27;"),
                                    QStringLiteral("CO2 ppm;2;clPurple;4;0;0;200;;;;;;1;47;"),
                                    QStringLiteral("Bits;1;clGray;4;0;0;100;;;;;;0;23;")};
        QVERIFY(BindViewEditors(*m_form, grids, {}, points).isEmpty());

        // Field 0 of the line is its number, followed by the date and time; the setpoints read
        // position 3 (-30) and the points read position 4 (-50).
        UpdateViewEditorValues(*m_form, QStringLiteral("1;01-02-2025;10:00:00;-30;-50;"));
        QCOMPARE(defrost->ValueText(), QStringLiteral("-3.0"));
        // Unsigned, -30 becomes 65536 - 30 = 65506, which divided by 10 is 6550.6.
        QCOMPARE(stop->ValueText(), QStringLiteral("6550.6"));
        QCOMPARE(halfBelow->ValueText(), QStringLiteral("6550.6")); // -0.5 truncated is 0, as in the grid
        // Type 0 is signed, so -50 with one decimal shows as -5.0; types 200 and 100 show 65536 -
        // 50 = 65486.
        QCOMPARE(outdoor->ValueText(), QStringLiteral("-5.0"));
        QCOMPARE(co2->ValueText(), QStringLiteral("65486"));
        QCOMPARE(bits->ValueText(), QStringLiteral("65486"));

        UnbindViewEditors(*m_form);
        // Signed is set by binding and cleared by unbinding, like the other bound fields.
        QVERIFY(!defrost->Signed && !outdoor->Signed);
    }

    void updateFromLines()
    {
        // The bound editors read positions 3, 10 and 5; the unbound one keeps DataIndex 0.
        TSDViewEditor *first = add(TValueType::Datapoint, 1);
        TSDViewEditor *beyond = add(TValueType::Setpoint, 2);
        TSDViewEditor *last = add(TValueType::Datapoint, 3);
        TSDViewEditor *unbound = add(TValueType::Datapoint, 9);
        const QStringList points = {point(QStringLiteral("A"), "3", "0", "1", "1"),
                                    point(QStringLiteral("C"), "5", "0", "0", "3")};
        Grids grids;
        grids.push_back(grid({row(QStringLiteral("B"), "0", "0", "10", "2")}));
        QVERIFY(BindViewEditors(*m_form, grids, {}, points).isEmpty());

        // By position, field 3 is 215, field 5 is -3 and field 10 is 99.
        UpdateViewEditorValues(*m_form, QStringLiteral("12;01-02-2025;10:00:00;215;7;-3;1;2;3;4;99;"));
        QCOMPARE(first->ValueText(), QStringLiteral("21.5"));
        QCOMPARE(beyond->ValueText(), QStringLiteral("99"));
        QCOMPARE(last->ValueText(), QStringLiteral("-3")); // a datapoint of type 0 is signed
        QCOMPARE(unbound->ValueText(), QString());         // not the line number

        // A device missing from a cycle shortens the line: the editor beyond it is emptied, the others update.
        UpdateViewEditorValues(*m_form, QStringLiteral("13;01-02-2025;10:00:01;216;7;4;"));
        QCOMPARE(first->ValueText(), QStringLiteral("21.6"));
        QCOMPARE(beyond->ValueText(), QString());
        QCOMPARE(last->ValueText(), QStringLiteral("4"));
    }

    void clickReportsRowAndValue()
    {
        // Both kinds use id 5, one bound from the grid row and the other from the point.
        TSDViewEditor *setpoint = add(TValueType::Setpoint, 5);
        TSDViewEditor *datapoint = add(TValueType::Datapoint, 5);
        Grids grids;
        grids.push_back(grid({row(QStringLiteral("Fan"), "0", "0", "3", "5")}));
        Click click;
        const TValueClickEvent onClick = [&](QObject *sender, const QString &rowText, const QString &valueText) {
            click.sender = sender;
            click.rowText = rowText;
            click.valueText = valueText;
            ++click.count;
        };
        QVERIFY(BindViewEditors(*m_form, grids, onClick, {point(QStringLiteral("Fan"), "3", "0", "0", "5")}).isEmpty());
        // The value text set here is what the click hands to the handler.
        setpoint->SetValueText(QStringLiteral("42"));
        setpoint->resize(200, 20);
        datapoint->resize(200, 20);

        // A click on either label reports that label as the sender, together with the setpoint's
        // RowText and its current value text.
        QTest::mouseClick(setpoint->ValueTextLabel, Qt::LeftButton);
        QCOMPARE(click.count, 1);
        QCOMPARE(click.sender, setpoint->ValueTextLabel);
        QCOMPARE(click.rowText, setpoint->RowText);
        QCOMPARE(click.valueText, QStringLiteral("42"));
        QTest::mouseClick(setpoint->ValueNameLabel, Qt::LeftButton);
        QCOMPARE(click.count, 2);
        QCOMPARE(click.sender, setpoint->ValueNameLabel);

        // Datapoint clicks reach no handler, so the count stays at 2.
        QTest::mouseClick(datapoint->ValueTextLabel, Qt::LeftButton);
        QTest::mouseClick(datapoint->ValueNameLabel, Qt::LeftButton);
        QCOMPARE(click.count, 2);
        UnbindViewEditors(*m_form);
        // After unbinding, the setpoint has no handler either.
        QTest::mouseClick(setpoint->ValueTextLabel, Qt::LeftButton);
        QCOMPARE(click.count, 2);
    }
};

QTEST_MAIN(TestSDViewEditor)
#include "test_sdvieweditor.moc"
