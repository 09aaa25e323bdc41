// The graph page's scope: colours as profiles write them, channels and points, configured and zoomed ranges, hold,
// labels, the cursor, the mouse on curves and legend, and the JPEG picture.
#include "platform/scope.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <qcustomplot.h>

using platform::Scope;

namespace {

void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Builds a mouse event at a widget position together with its global position, and delivers it
    // with sendEvent, so the widget has handled it when the call returns.
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

void click(QWidget *target, const QPoint &pos, Qt::MouseButton button)
{
    sendMouse(target, QEvent::MouseButtonPress, pos, button, button);
    // The release reports no buttons held, since the button is up by then.
    sendMouse(target, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

// Presses, moves to the midpoint and then to the end with the left button held, and releases. The
// modifiers go with every event, so a Ctrl drag stays a Ctrl drag throughout.
void drag(QWidget *target, const QPoint &from, const QPoint &to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
    sendMouse(target, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, modifiers);
    sendMouse(target, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
    sendMouse(target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

// Maps plot coordinates to widget pixels through the X axis and left Y axis number yAxis (0 is the
// main axis). The mapping follows the plot's last layout, which is why mouse tests call redrawNow
// first.
QPoint pixelOf(const Scope &scope, double x, double y, int yAxis = 0)
{
    const QCPAxis *yA = scope.plot()->axisRect()->axis(QCPAxis::atLeft, yAxis);
    return QPoint(qRound(scope.plot()->xAxis->coordToPixel(x)), qRound(yA->coordToPixel(y)));
}

QPoint legendItemCentre(const Scope &scope, int channel)
{
    // The centre of the legend entry for a channel's graph, in plot pixels.
    return scope.plot()->legend->itemWithPlottable(scope.plot()->graph(channel))->rect().center();
}

// A shown scope with two flat channels: 0 at Y 20 and 1 at Y 60, X 0..1000.
struct ShownScope
{
    Scope scope;
    ShownScope()
    {
        // 800 by 400 pixels, the same size the never-shown scope's picture gets in saveJpeg.
        scope.resize(800, 400);
        scope.setAxisMin(Scope::XAxis, 0);
        scope.setAxisMax(Scope::XAxis, 1000);
        for (int c = 0; c < 2; ++c) {
            scope.addChannel();
            scope.setChannelName(c, QStringLiteral("Channel %1").arg(c));
            QVector<double> x, y;
            // Points every 10 in X, 101 per channel, so the nearest point to any X in range is at
            // most 5 away.
            for (int i = 0; i <= 1000; i += 10) {
                x.append(i);
                y.append(c == 0 ? 20 : 60);
            }
            scope.addPoints(c, x, y);
        }
        // The window must be shown and exposed before mouse events hit anything, and redrawNow
        // lays out the axes so pixelOf matches what the mouse hits.
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope, testsupport::WindowWaitMs));
        scope.redrawNow();
    }
};

} // namespace

// Qt Test runs the private slots in the order declared, and each _data slot feeds the test of the
// same name, which runs once per row.
class TestScope : public QObject
{
    Q_OBJECT

private slots:
    void colourText_data();
    void colourText();
    void colourOfAnyRgbRoundTrips();
    void channelsAndPoints();
    void channelAxisIsClamped_data();
    void channelAxisIsClamped();
    void heldPointsReachThePlotOnRelease();
    void badIndicesAreHarmless();
    void configuredAndViewRanges_data();
    void configuredAndViewRanges();
    void toolbar();
    void refreshWaitsForChangesAndHold();
    void labelsReadBackInOrder();
    void cursorReportsOldAndNew();
    void mouseOnCurves();
    void mouseZoomAndCursorDrag();
    void legendClicks();
    void legendMenu_data();
    void legendMenu();
    void saveJpeg();
};

void TestScope::colourText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("back");

    // A name reads as its colour and writes back as the same name.
    QTest::newRow("name") << "clRed" << true << QColor(255, 0, 0) << "clRed";
    // Case is ignored on reading, and the name written back has its usual case.
    QTest::newRow("any case") << "CLnavy" << true << QColor(0, 0, 128) << "clNavy";
    QTest::newRow("blanks around") << " clLime " << true << QColor(0, 255, 0) << "clLime";
    // A decimal number is BGR with red in the low byte, so 255 is red.
    QTest::newRow("decimal is BGR") << "255" << true << QColor(255, 0, 0) << "clRed";
    // Hex after '$' is also BGR, so $FF0000 sets the top byte, which is blue.
    QTest::newRow("dollar hex") << "$FF0000" << true << QColor(0, 0, 255) << "clBlue";
    QTest::newRow("0x hex") << "0x00FFFF" << true << QColor(255, 255, 0) << "clYellow";
    // Several names for one colour read alike, and writing back picks the standard name.
    QTest::newRow("alias prefers standard") << "clDkGray" << true << QColor(128, 128, 128) << "clGray";
    QTest::newRow("light grey alias") << "clLtGray" << true << QColor(192, 192, 192) << "clSilver";
    QTest::newRow("money green") << "clMoneyGreen" << true << QColor(0xC0, 0xDC, 0xC0) << "clMoneyGreen";
    QTest::newRow("sky blue") << "clSkyBlue" << true << QColor(0xA6, 0xCA, 0xF0) << "clSkyBlue";
    QTest::newRow("cream") << "clCream" << true << QColor(0xFF, 0xFB, 0xF0) << "clCream";
    QTest::newRow("medium grey") << "clMedGray" << true << QColor(0xA0, 0xA0, 0xA4) << "clMedGray";
    // 123456 is 0x01E240: red 0x40, green 0xE2, blue 0x01. No name fits, so it writes back as the
    // decimal number.
    QTest::newRow("unnamed number") << "123456" << true << QColor(0x40, 0xE2, 0x01) << "123456";
    QTest::newRow("black") << "0" << true << QColor(0, 0, 0) << "clBlack";
    QTest::newRow("empty") << "" << false << QColor() << "";
    QTest::newRow("unknown name") << "clNotAColour" << false << QColor() << "";
    // A negative value is refused.
    QTest::newRow("system colour") << "-16777201" << false << QColor() << "";
    // A value wider than 24 bits is refused.
    QTest::newRow("beyond RGB") << "$1000000" << false << QColor() << "";
    QTest::newRow("bare dollar") << "$" << false << QColor() << "";
    // Digits followed by other characters are refused as a whole.
    QTest::newRow("junk after digits") << "12ab" << false << QColor() << "";
}

void TestScope::colourText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QColor, colour);
    QFETCH(QString, back);

    // A sentinel colour shows that a refused text leaves the output colour unchanged.
    const QColor untouched(1, 2, 3);
    QColor got = untouched;
    QCOMPARE(platform::VclColor::fromText(text, got), valid);
    if (!valid) {
        QCOMPARE(got, untouched);
        return;
    }
    QCOMPARE(got, colour);
    // Writing the colour back and reading it again gives the same colour, names included.
    QCOMPARE(platform::VclColor::toText(got), back);
    QColor again;
    QVERIFY(platform::VclColor::fromText(back, again));
    QCOMPARE(again, colour);
}

void TestScope::colourOfAnyRgbRoundTrips()
{
    // Colours with no name are written as decimal numbers and read back exactly.
    for (const QColor &c : {QColor(1, 2, 3), QColor(250, 128, 7), QColor(0, 0, 1), QColor(255, 255, 254)}) {
        const QString text = platform::VclColor::toText(c);
        QColor back;
        QVERIFY2(platform::VclColor::fromText(text, back), qPrintable(text));
        QCOMPARE(back, c);
    }
    // In BGR order: 3 * 65536 + 2 * 256 + 1 = 197121.
    QCOMPARE(platform::VclColor::toText(QColor(1, 2, 3)), QStringLiteral("197121")); // 0x030201
}

void TestScope::channelsAndPoints()
{
    Scope scope;
    // Channels get indices in order, starting at 0.
    QCOMPARE(scope.addChannel(), 0);
    QCOMPARE(scope.addChannel(), 1);
    QCOMPARE(scope.channelCount(), 2);
    // Punctuation and brackets in the name are kept as given.
    scope.setChannelName(1, QStringLiteral("Supply:[21.5]"));
    scope.setChannelColor(1, Qt::blue);
    scope.setChannelVisible(1, false);
    QCOMPARE(scope.channelName(1), QStringLiteral("Supply:[21.5]"));
    // Name, colour and visibility also reach the channel's graph in the plot.
    QCOMPARE(scope.plot()->graph(1)->name(), QStringLiteral("Supply:[21.5]"));
    QCOMPARE(scope.channelColor(1), QColor(Qt::blue));
    QCOMPARE(scope.plot()->graph(1)->pen().color(), QColor(Qt::blue));
    QVERIFY(!scope.channelVisible(1));
    QVERIFY(!scope.plot()->graph(1)->visible());
    QVERIFY(scope.channelVisible(0));

    // Points keep the order they came in, even when X goes back.
    scope.addPoint(0, 5); // X 0
    scope.addPoint(0, 6); // X 1
    scope.addPoint(0, 10, 7);
    scope.addPoint(0, 8);    // X 11
    // An explicit X may go back, and the next automatic X follows from it, giving 4.
    scope.addPoint(0, 3, 9); // back in X
    scope.addPoint(0, 10);   // X 4
    const QVector<double> xs{0, 1, 10, 11, 3, 4};
    const QVector<double> ys{5, 6, 7, 8, 9, 10};
    QCOMPARE(scope.pointCount(0), xs.size());
    for (int i = 0; i < xs.size(); ++i) {
        QCOMPARE(scope.pointX(0, i), xs[i]);
        QCOMPARE(scope.pointY(0, i), ys[i]);
    }
    // The plot's graph holds all six points too.
    QCOMPARE(scope.plot()->graph(0)->dataCount(), xs.size());

    // Bulk add after single points, and pairs beyond the shorter vector are dropped.
    scope.addPoints(1, {1, 2, 3, 4}, {10, 20, 30});
    scope.addPoints(1, {5, 6}, {50, 60});
    QCOMPARE(scope.pointCount(1), 5);
    QCOMPARE(scope.pointX(1, 4), 6.0);
    QCOMPARE(scope.pointY(1, 3), 50.0);
    QCOMPARE(scope.plot()->graph(1)->dataCount(), 5);
    // The automatic X continues from the bulk points' last X, 6.
    scope.addPoint(1, 70);
    QCOMPARE(scope.pointX(1, 5), 7.0);

    scope.clearPoints(1);
    QCOMPARE(scope.pointCount(1), 0);
    QCOMPARE(scope.plot()->graph(1)->dataCount(), 0);
    // After clearing, the automatic X starts from 0 again.
    scope.addPoint(1, 1.5);
    QCOMPARE(scope.pointX(1, 0), 0.0);
    // Clearing one channel leaves the other channel's points.
    QCOMPARE(scope.pointCount(0), xs.size());

    // Removes the graphs and legend items; the next channel is index 0 again.
    scope.clearChannels();
    QCOMPARE(scope.channelCount(), 0);
    QCOMPARE(scope.plot()->graphCount(), 0);
    QCOMPARE(scope.plot()->legend->itemCount(), 0);
    QCOMPARE(scope.addChannel(), 0);
    QCOMPARE(scope.pointCount(0), 0);
}

void TestScope::channelAxisIsClamped_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("taken");
    QTest::newRow("main") << 0 << 0;
    QTest::newRow("second") << 1 << 1;
    QTest::newRow("third") << 2 << 2;
    QTest::newRow("beyond") << 3 << 0;
    QTest::newRow("negative") << -1 << 0;
}

void TestScope::channelAxisIsClamped()
{
    QFETCH(int, given);
    QFETCH(int, taken);
    Scope scope;
    scope.addChannel();
    // The axis is set to 1 first, so a fall back to 0 shows up as a change.
    scope.setChannelAxis(0, 1);
    scope.setChannelAxis(0, given);
    // An axis outside 0 to 2 selects the main axis instead of keeping the old one.
    QCOMPARE(scope.channelAxis(0), taken);
    // The graph's value axis moves along with it.
    QCOMPARE(scope.plot()->graph(0)->valueAxis(), scope.plot()->axisRect()->axis(QCPAxis::atLeft, taken));
}

void TestScope::heldPointsReachThePlotOnRelease()
{
    Scope scope;
    scope.addChannel();
    scope.addPoints(0, {0, 1}, {1, 2});
    // While held, points collect in the scope but do not reach the plot.
    scope.setHold(true);
    scope.addPoint(0, 3);
    scope.addPoints(0, {3, 4}, {4, 5});
    QCOMPARE(scope.pointCount(0), 5);
    QCOMPARE(scope.plot()->graph(0)->dataCount(), 2);
    scope.setHold(false);
    // Releasing hold copies all five points into the plot.
    QCOMPARE(scope.plot()->graph(0)->dataCount(), 5);

    // Cleared and refilled while held: the plot ends up with the new points alone.
    scope.setHold(true);
    scope.clearPoints(0);
    scope.addPoint(0, 42);
    // The plot keeps its five old points while held.
    QCOMPARE(scope.plot()->graph(0)->dataCount(), 5);
    scope.setHold(false);
    // After release, only the refilled point is in the plot.
    QCOMPARE(scope.plot()->graph(0)->dataCount(), 1);
    QCOMPARE(scope.plot()->graph(0)->data()->at(0)->value, 42.0);
}

void TestScope::badIndicesAreHarmless()
{
    Scope scope;
    scope.addChannel();
    scope.addPoint(0, 1);
    // Three bad indices: -1, one past the only channel, and a far index.
    for (int bad : {-1, 1, 1000}) {
        scope.setChannelName(bad, QStringLiteral("x"));
        scope.setChannelColor(bad, Qt::red);
        scope.setChannelAxis(bad, 1);
        scope.setChannelVisible(bad, false);
        scope.addPoint(bad, 1, 2);
        scope.addPoint(bad, 2);
        scope.addPoints(bad, {1}, {2});
        scope.clearPoints(bad);
        scope.setLabel(bad, Scope::Label());
        scope.setLabelVisible(bad, true);
        // Reads on a bad index give zero, empty or false.
        QCOMPARE(scope.pointCount(bad), 0);
        QCOMPARE(scope.pointY(bad, 0), 0.0);
        QCOMPARE(scope.channelName(bad), QString());
        QVERIFY(!scope.channelVisible(bad));
        QCOMPARE(scope.label(bad).Name, QString());
    }
    // A bad point index on a good channel reads 0.
    QCOMPARE(scope.pointY(0, 1), 0.0);
    QCOMPARE(scope.pointY(0, -1), 0.0);
    // Axis values outside the enum are ignored, and their view range reads 0.
    scope.setAxisMin(Scope::Axis(7), 5);
    scope.axisZoomOff(Scope::Axis(-2));
    QCOMPARE(scope.viewRange(Scope::Axis(7)).Max, 0.0);
    // The scope was never shown, so no pixel lies on a channel.
    QCOMPARE(scope.channelAt(QPoint(10, 10)), -1);
    // None of the calls above touched channel 0's point.
    QCOMPARE(scope.pointCount(0), 1);
}

void TestScope::configuredAndViewRanges_data()
{
    QTest::addColumn<int>("axis");
    QTest::newRow("X") << int(Scope::XAxis);
    QTest::newRow("Y main") << int(Scope::YAxis0);
    QTest::newRow("Y second") << int(Scope::YAxis1);
    QTest::newRow("Y third") << int(Scope::YAxis2);
}

void TestScope::configuredAndViewRanges()
{
    QFETCH(int, axis);
    // The row's axis number is cast back to the Scope::Axis it came from.
    const auto a = Scope::Axis(axis);
    Scope scope;
    QSignalSpy zoomed(&scope, &Scope::zoomChanged);
    // X maps to the bottom axis; a Y axis maps to the left axis whose index is the row's number.
    QCPAxis *plotAxis = a == Scope::XAxis ? scope.plot()->xAxis : scope.plot()->axisRect()->axis(QCPAxis::atLeft, axis);

    scope.setAxisMin(a, -40);
    scope.setAxisMax(a, 100);
    // With no zoom, the view range equals the configured range.
    QCOMPARE(scope.configuredRange(a).Min, -40.0);
    QCOMPARE(scope.configuredRange(a).Max, 100.0);
    QCOMPARE(scope.viewRange(a).Min, -40.0);
    QCOMPARE(scope.viewRange(a).Max, 100.0);

    // The user zooms: the view moves, the configured range stays, and the zoom is reported once.
    plotAxis->setRange(10, 20);
    QTRY_COMPARE(zoomed.count(), 1);
    QCOMPARE(scope.viewRange(a).Min, 10.0);
    QCOMPARE(scope.viewRange(a).Max, 20.0);
    QCOMPARE(scope.configuredRange(a).Max, 100.0);

    // Zoom off restores the configured range without a zoomChanged report.
    scope.axisZoomOff(a);
    QCOMPARE(scope.viewRange(a).Min, -40.0);
    QCOMPARE(scope.viewRange(a).Max, 100.0);
    // The wait gives any late report time to arrive.
    QTest::qWait(20);
    QCOMPARE(zoomed.count(), 1);

    plotAxis->setRange(30, 35);
    QTRY_COMPARE(zoomed.count(), 2);
    // zoomReset reports at once, unlike a zoom, and only once.
    scope.zoomReset();
    QCOMPARE(zoomed.count(), 3);
    QCOMPARE(scope.viewRange(a).Min, -40.0);
    QCOMPARE(scope.viewRange(a).Max, 100.0);
    QTest::qWait(20);
    QCOMPARE(zoomed.count(), 3);

    // Setting a limit while zoomed takes it as the view's limit too.
    plotAxis->setRange(30, 35);
    // A limit set while zoomed also becomes the view's limit, while the configured minimum stays
    // -40.
    scope.setAxisMax(a, 50);
    QCOMPARE(scope.viewRange(a).Max, 50.0);
    QCOMPARE(scope.configuredRange(a).Min, -40.0);

    // A new range wholly beyond the old one, set minimum first and then maximum first.
    scope.setAxisMin(a, 200);
    scope.setAxisMax(a, 300);
    QCOMPARE(scope.viewRange(a).Min, 200.0);
    QCOMPARE(scope.viewRange(a).Max, 300.0);
    // A maximum of -100 lies below the current minimum of 200, yet setting the minimum afterwards
    // still gives -150 to -100.
    scope.setAxisMax(a, -100);
    scope.setAxisMin(a, -150);
    QCOMPARE(scope.viewRange(a).Min, -150.0);
    QCOMPARE(scope.viewRange(a).Max, -100.0);
    QCOMPARE(scope.configuredRange(a).Min, -150.0);
    QCOMPARE(scope.configuredRange(a).Max, -100.0);
}

void TestScope::toolbar()
{
    Scope scope;
    // The toolbar starts hidden.
    QVERIFY(!scope.toolbarVisible());
    scope.setToolbarVisible(true);
    QVERIFY(scope.toolbarVisible()); // even though the scope itself is not shown
    scope.setXMaxAutoScale(false);
    QVERIFY(!scope.xMaxAutoScale());

    // Gives Y axis 1 a configured maximum of 4096 before zooming.
    scope.setAxisMax(Scope::YAxis1, 4096);
    scope.plot()->xAxis->setRange(5, 6);
    scope.plot()->axisRect()->axis(QCPAxis::atLeft, 1)->setRange(7, 8);
    auto *bar = scope.findChild<QToolBar *>();
    QVERIFY(bar);
    // "zoomOffX" resets only the X view, leaving Y axis 1 at its zoom.
    bar->findChild<QAction *>(QStringLiteral("zoomOffX"))->trigger();
    QCOMPARE(scope.viewRange(Scope::XAxis).Max, scope.configuredRange(Scope::XAxis).Max);
    QCOMPARE(scope.viewRange(Scope::YAxis1).Max, 8.0);
    // "zoomAll" resets the Y axes as well.
    bar->findChild<QAction *>(QStringLiteral("zoomAll"))->trigger();
    QCOMPARE(scope.viewRange(Scope::YAxis1).Max, 4096.0);
}

void TestScope::refreshWaitsForChangesAndHold()
{
    Scope scope;
    // By default, redraws come at most every 200 ms.
    QCOMPARE(scope.refreshInterval(), 200);
    scope.addChannel();
    QSignalSpy replots(scope.plot(), &QCustomPlot::afterReplot);

    for (int i = 0; i < 500; ++i)
        scope.addPoint(0, i);
    QCOMPARE(replots.count(), 0); // never per point
    // The timer redraws within 2 s of the points arriving.
    QTRY_VERIFY_WITH_TIMEOUT(replots.count() >= 1, 2000);

    // Nothing changed: the timer leaves the plot alone.
    QTest::qWait(450);
    replots.clear();
    QTest::qWait(450);
    QCOMPARE(replots.count(), 0);

    // While held, neither new points nor invalidate cause a redraw.
    scope.setHold(true);
    scope.addPoint(0, 1);
    scope.invalidate();
    QTest::qWait(450);
    QCOMPARE(replots.count(), 0);

    scope.setHold(false);
    // Releasing hold brings the redraw.
    QTRY_VERIFY_WITH_TIMEOUT(replots.count() >= 1, 2000);
}

void TestScope::labelsReadBackInOrder()
{
    Scope scope;
    // Labels get indices in order, starting at 0.
    QCOMPARE(scope.addLabel(), 0);
    QCOMPARE(scope.addLabel(), 1);
    QCOMPARE(scope.addLabel(), 2);
    // The fields in order: Name, Visible, AxisIndex, X, Y.
    const Scope::Label time{QStringLiteral("12:00:05"), true, 2, 150.5, 0.1};
    const Scope::Label date{QStringLiteral("2024-03-01"), false, 5, 300, 1.9}; // an odd axis is kept as given
    scope.setLabel(1, time);
    scope.setLabel(2, date);
    // Label 2 was set invisible and is made visible afterwards.
    scope.setLabelVisible(2, true);
    QCOMPARE(scope.labelCount(), 3);
    // An added label starts with no name and hidden.
    QCOMPARE(scope.label(0).Name, QString());
    QVERIFY(!scope.label(0).Visible);
    const Scope::Label t = scope.label(1);
    QCOMPARE(t.Name, time.Name);
    QVERIFY(t.Visible);
    QCOMPARE(t.AxisIndex, 2);
    QCOMPARE(t.X, 150.5);
    QCOMPARE(t.Y, 0.1);
    const Scope::Label d = scope.label(2);
    QCOMPARE(d.Name, date.Name);
    QVERIFY(d.Visible);
    QCOMPARE(d.AxisIndex, 5);
    QCOMPARE(d.X, 300.0);

    // Label i is plot item i + 1, so label 1 is item 2.
    auto *item = qobject_cast<QCPItemText *>(scope.plot()->item(2)); // the cursor is item 0
    QVERIFY(item);
    QCOMPARE(item->text(), time.Name);
    // Label 1's axis index 2 places it on left axis 2, at its X and Y.
    QCOMPARE(item->position->valueAxis(), scope.plot()->axisRect()->axis(QCPAxis::atLeft, 2));
    QCOMPARE(item->position->coords(), QPointF(150.5, 0.1));

    scope.clearLabels();
    QCOMPARE(scope.labelCount(), 0);
    // Clearing the labels leaves only the cursor item.
    QCOMPARE(scope.plot()->itemCount(), 1);
    QCOMPARE(scope.addLabel(), 0);
}

void TestScope::cursorReportsOldAndNew()
{
    Scope scope;
    // The cursor starts hidden.
    QVERIFY(!scope.cursorVisible());
    QSignalSpy moved(&scope, &Scope::cursorPositionChanged);
    scope.setCursorX(120);
    // Setting the same X again is no move and raises nothing.
    scope.setCursorX(120);
    scope.setCursorX(80.5);
    QCOMPARE(moved.count(), 2);
    QCOMPARE(moved.at(0).at(0).toInt(), 0);
    // Each report carries the old X and then the new one; the first old X is 0.
    QCOMPARE(moved.at(0).at(1).toDouble(), 0.0);
    QCOMPARE(moved.at(0).at(2).toDouble(), 120.0);
    QCOMPARE(moved.at(1).at(1).toDouble(), 120.0);
    QCOMPARE(moved.at(1).at(2).toDouble(), 80.5);
    QCOMPARE(scope.cursorX(), 80.5);
    // Moves were reported while the cursor was still hidden; showing it is a separate setting.
    scope.setCursorVisible(true);
    QVERIFY(scope.cursorVisible());
}

void TestScope::mouseOnCurves()
{
    ShownScope shown;
    Scope &scope = shown.scope;
    QWidget *plot = scope.plot();
    QSignalSpy clicked(&scope, &Scope::channelClicked);
    QSignalSpy over(&scope, &Scope::overChannel);
    QSignalSpy menu(&scope, &Scope::contextMenuRequested);

    // Each channel is found on its own line.
    QCOMPARE(scope.channelAt(pixelOf(scope, 500, 20)), 0);
    // Three pixels off the line still finds the channel.
    QCOMPARE(scope.channelAt(pixelOf(scope, 500, 60) + QPoint(0, 3)), 1);
    // Y 40, halfway between the two lines, finds no channel.
    QCOMPARE(scope.channelAt(pixelOf(scope, 500, 40)), -1);

    // A click on channel 1 at X 503 reports the nearest point, X 500, together with its Y.
    click(plot, pixelOf(scope, 503, 60), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 1);
    QCOMPARE(clicked.at(0).at(1).toDouble(), 500.0); // the nearest point
    QCOMPARE(clicked.at(0).at(2).toDouble(), 60.0);
    // A click off the curves reports nothing.
    click(plot, pixelOf(scope, 500, 40), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);

    // A hidden channel is not hit.
    scope.setChannelVisible(1, false);
    QCOMPARE(scope.channelAt(pixelOf(scope, 500, 60)), -1);
    scope.setChannelVisible(1, true);

    double hitX = -1, hitY = -1;
    QString preset;
    // The callback gets the hovered X and Y and the text the scope would show, here "20", and may
    // replace that text; the replacement becomes the tooltip.
    scope.CustomMouseHitLabel = [&](double x, double y, QString &text) {
        hitX = x;
        hitY = y;
        preset = text;
        text = QStringLiteral("00000000  00010100");
    };
    sendMouse(plot, QEvent::MouseMove, pixelOf(scope, 300, 20), Qt::NoButton, Qt::NoButton);
    // A second move over the same channel raises no new overChannel.
    sendMouse(plot, QEvent::MouseMove, pixelOf(scope, 301, 20), Qt::NoButton, Qt::NoButton);
    QCOMPARE(over.count(), 1); // raised on change only
    QCOMPARE(over.at(0).at(0).toInt(), 0);
    QCOMPARE(hitX, 300.0);
    QCOMPARE(hitY, 20.0);
    QCOMPARE(preset, QStringLiteral("20"));
    QCOMPARE(QToolTip::text(), QStringLiteral("00000000  00010100"));
    // Moving onto channel 1 raises it again, this time with channel 1.
    sendMouse(plot, QEvent::MouseMove, pixelOf(scope, 300, 60), Qt::NoButton, Qt::NoButton);
    QCOMPARE(over.count(), 2);
    QCOMPARE(over.at(1).at(0).toInt(), 1);
    scope.CustomMouseHitLabel = nullptr;

    // A right click off the curves asks for the context menu at the click's global position.
    click(plot, pixelOf(scope, 500, 40), Qt::RightButton);
    QCOMPARE(menu.count(), 1);
    QCOMPARE(menu.at(0).at(0).toPoint(), plot->mapToGlobal(pixelOf(scope, 500, 40)));
}

void TestScope::mouseZoomAndCursorDrag()
{
    ShownScope shown;
    Scope &scope = shown.scope;
    QWidget *plot = scope.plot();
    QSignalSpy zoomed(&scope, &Scope::zoomChanged);
    QSignalSpy moved(&scope, &Scope::cursorPositionChanged);

    // The cursor is picked up near its line and dragged; no zoom on the way.
    scope.setCursorVisible(true);
    scope.setCursorX(100);
    scope.redrawNow();
    moved.clear();
    // The press lands 3 pixels right of the cursor line, close enough to pick the cursor up.
    drag(plot, pixelOf(scope, 100, 50) + QPoint(3, 0), pixelOf(scope, 400, 50));
    QVERIFY(!moved.isEmpty());
    // The first report starts from the cursor's old X, 100.
    QCOMPARE(moved.first().at(1).toDouble(), 100.0);
    // Pixel rounding leaves the cursor within 3 of 400.
    QVERIFY(qAbs(scope.cursorX() - 400) < 3);
    QTest::qWait(20);
    QCOMPARE(zoomed.count(), 0);
    // Dragging the cursor leaves the view's X range untouched.
    QCOMPARE(scope.viewRange(Scope::XAxis).Max, 1000.0);

    // A rectangle away from the cursor zooms X and Y.
    drag(plot, pixelOf(scope, 600, 80), pixelOf(scope, 800, 40));
    // The rectangle from (600, 80) to (800, 40) becomes the view, within rounding.
    QTRY_COMPARE(zoomed.count(), 1);
    QVERIFY(qAbs(scope.viewRange(Scope::XAxis).Min - 600) < 3);
    QVERIFY(qAbs(scope.viewRange(Scope::XAxis).Max - 800) < 3);
    QVERIFY(qAbs(scope.viewRange(Scope::YAxis0).Max - 80) < 1);
    // The configured range stays as it was.
    QCOMPARE(scope.configuredRange(Scope::XAxis).Max, 1000.0);

    // Ctrl pans instead.
    scope.redrawNow();
    const double width = scope.viewRange(Scope::XAxis).Max - scope.viewRange(Scope::XAxis).Min;
    // Dragging 100 to the left with Ctrl moves the view from 600 to 700 in X and keeps its width.
    drag(plot, pixelOf(scope, 750, 60), pixelOf(scope, 650, 60), Qt::ControlModifier);
    QTRY_COMPARE(zoomed.count(), 2);
    QVERIFY(qAbs(scope.viewRange(Scope::XAxis).Min - 700) < 3);
    QVERIFY(qAbs(scope.viewRange(Scope::XAxis).Max - scope.viewRange(Scope::XAxis).Min - width) < 1e-6);

    // The wheel zooms X alone.
    scope.zoomReset();
    scope.redrawNow();
    zoomed.clear();
    const QPoint at = pixelOf(scope, 500, 50);
    // One notch forward (an angle delta of 120) at X 500.
    QWheelEvent wheel(QPointF(at), QPointF(plot->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    QTRY_COMPARE(zoomed.count(), 1);
    QVERIFY(scope.viewRange(Scope::XAxis).Max - scope.viewRange(Scope::XAxis).Min < 1000);
    // The wheel leaves the Y axis untouched.
    QCOMPARE(scope.viewRange(Scope::YAxis0).Max, scope.configuredRange(Scope::YAxis0).Max);
}

void TestScope::legendClicks()
{
    ShownScope shown;
    Scope &scope = shown.scope;
    QSignalSpy legend(&scope, &Scope::legendItemClicked);
    QSignalSpy clicked(&scope, &Scope::channelClicked);

    // The centre of channel 1's legend entry.
    const QPoint item = legendItemCentre(scope, 1);
    QVERIFY(!scope.plot()->axisRect()->rect().contains(item)); // the legend stands beside the plot
    click(scope.plot(), item, Qt::LeftButton);
    QCOMPARE(legend.count(), 1);
    QCOMPARE(legend.at(0).at(0).toInt(), 1);
    // A legend click is reported as a legend click, not as a click on the channel.
    QCOMPARE(clicked.count(), 0);
}

void TestScope::legendMenu_data()
{
    QTest::addColumn<QString>("submenu");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("axis");
    QTest::addColumn<bool>("visible");

    // An empty submenu means the entry sits on the menu itself.
    QTest::newRow("visible off") << ""
                                 << "Visible" << QColor(Qt::red) << 0 << false;
    QTest::newRow("colour") << "Colour"
                            << "clTeal" << QColor(0, 128, 128) << 0 << true;
    // Menu entries number the axes from 1, so "Axis 3" is index 2.
    QTest::newRow("axis") << "Axis"
                          << "Axis 3" << QColor(Qt::red) << 2 << true;
}

void TestScope::legendMenu()
{
    QFETCH(QString, submenu);
    QFETCH(QString, entry);
    QFETCH(QColor, colour);
    QFETCH(int, axis);
    QFETCH(bool, visible);

    ShownScope shown;
    Scope &scope = shown.scope;
    // Red is set first, so the rows that do not choose a colour can expect it unchanged.
    scope.setChannelColor(1, Qt::red);
    QSignalSpy changed(&scope, &Scope::channelSettingsChanged);
    QSignalSpy context(&scope, &Scope::contextMenuRequested);

    click(scope.plot(), legendItemCentre(scope, 1), Qt::RightButton);
    // A right click on the legend opens the channel menu instead of the scope's context menu.
    QCOMPARE(context.count(), 0);
    auto *menu = scope.findChild<QMenu *>(QStringLiteral("channelMenu"));
    QVERIFY(menu);
    QMenu *from = menu;
    if (!submenu.isEmpty()) {
        from = nullptr;
        // Finds the submenu by its action's text.
        for (QAction *a : menu->actions())
            if (a->text() == submenu)
                from = a->menu();
        QVERIFY(from);
    }
    QAction *chosen = nullptr;
    for (QAction *a : from->actions())
        if (a->text() == entry)
            chosen = a;
    QVERIFY(chosen);
    // Triggering the action stands in for choosing it; the menu is closed afterwards.
    chosen->trigger();
    menu->close();

    // One settings change is reported, and it is for channel 1.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    QCOMPARE(scope.channelColor(1), colour);
    QCOMPARE(scope.channelAxis(1), axis);
    QCOMPARE(scope.channelVisible(1), visible);
    QCOMPARE(scope.channelColor(0), scope.plot()->graph(0)->pen().color()); // the other channel untouched
    QVERIFY(scope.channelVisible(0));
}

void TestScope::saveJpeg()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // Never shown: a picture of a sensible size all the same.
        Scope scope;
        scope.addChannel();
        scope.addPoints(0, {0, 500, 1000}, {0, 50, 100});
        const QString file = dir.filePath(QStringLiteral("hidden.jpeg"));
        QVERIFY(scope.saveJpeg(file));
        const QImage image(file);
        QVERIFY(!image.isNull());
        // The picture is 800 by 400.
        QCOMPARE(image.size(), QSize(800, 400));
        // Saving into a directory that does not exist fails.
        QVERIFY(!scope.saveJpeg(dir.filePath(QStringLiteral("missing/graph.jpeg"))));
    }
    ShownScope shown;
    const QString file = dir.filePath(QStringLiteral("graph.jpeg"));
    QVERIFY(shown.scope.saveJpeg(file));
    const QImage image(file);
    // A shown scope's picture takes the plot's size.
    QCOMPARE(image.size(), shown.scope.plot()->size());
}

// QTEST_MAIN supplies main() with an application object and runs every private slot.
QTEST_MAIN(TestScope)
#include "test_scope.moc"
