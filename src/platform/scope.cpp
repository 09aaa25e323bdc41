/*
 * Draws channels of points as curves on one X axis and up to three left-hand Y axes, with a legend
 * column, text labels, a draggable vertical cursor and a toolbar of zoom resets. Points are
 * appended into each channel's own arrays and handed to its graph incrementally, unless hold is
 * on, in which case they wait until hold is released. Every change only sets a dirty flag; a 200
 * ms timer replots when something is dirty and nothing is held. Mouse events pass through hooks on
 * the plot subclass, so cursor dragging, hover tooltips, clicks and menus run before or after the
 * plot's own zooming and panning. Range changes made by the scope itself are kept out of the
 * zoomChanged report, while user zooms are batched into one queued signal.
 */
#include "platform/scope.h"

#include "platform/filewriter.h"

#include <QBuffer>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// A colour name and its value in the byte order the names' own numbers use, with red in the lowest
// byte.
struct NamedColor
{
    const char *Name;
    unsigned Value; // 0x00BBGGRR
};

// The sixteen standard names come first: toText prefers them when a colour has two names.
const NamedColor NamedColors[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080},  {"clGreen", 0x008000},      {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080},  {"clTeal", 0x808000},       {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},     {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},       {"clWhite", 0xFFFFFF},
    {"clDkGray", 0x808080}, {"clLtGray", 0xC0C0C0},  {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},  {"clMedGray", 0xA4A0A0},
};
// Only the first StandardColorCount entries are offered in the channel colour menu; the extra
// names after them still parse and print.
const int StandardColorCount = 16;

// Reads the low byte as red, the next as green and the third as blue, so 0x0000FF (clRed) gives
// QColor(255, 0, 0); any bits above 24 are ignored.
QColor fromTColor(unsigned Value)
{
    return QColor(int(Value & 0xFF), int((Value >> 8) & 0xFF), int((Value >> 16) & 0xFF));
}

// The inverse of fromTColor; alpha is dropped, so two colours differing only in alpha map to the
// same value.
unsigned toTColor(const QColor &Color)
{
    return unsigned(Color.red()) | (unsigned(Color.green()) << 8) | (unsigned(Color.blue()) << 16);
}

// The plot with hooks around its own mouse handling, so that our handling can run before or after it.
class ScopePlot : public QCustomPlot
{
public:
    using QCustomPlot::QCustomPlot;

    // A Before hook that returns true consumes the event, and QCustomPlot's own handling is then
    // skipped; a hook left empty lets the event through.
    std::function<bool(QMouseEvent *)> BeforePress, BeforeMove, BeforeRelease;
    std::function<void(QMouseEvent *)> AfterRelease;

    // Rendering into a picture of another size leaves the layout at that size; put it back for the mouse.
    void restoreLayout() { updateLayout(); }

protected:
    // The press, move and release overrides each give the Before hook first say and otherwise fall
    // through to the plot's handling.
    void mousePressEvent(QMouseEvent *Event) override
    {
        if (BeforePress && BeforePress(Event))
            return;
        QCustomPlot::mousePressEvent(Event);
    }
    void mouseMoveEvent(QMouseEvent *Event) override
    {
        if (BeforeMove && BeforeMove(Event))
            return;
        QCustomPlot::mouseMoveEvent(Event);
    }
    void mouseReleaseEvent(QMouseEvent *Event) override
    {
        if (BeforeRelease && BeforeRelease(Event))
            return;
        QCustomPlot::mouseReleaseEvent(Event);
        // AfterRelease runs only when the release reached QCustomPlot, so never after a cursor
        // drag, which BeforeRelease consumes.
        if (AfterRelease)
            AfterRelease(Event);
    }
};

const int CursorGrip = 5; // pixels either side of the cursor line that pick it up
const int ClickSlack = 3; // the plot's own limit between a click and a drag
// Used both as the plot's selection tolerance and as the largest pixel distance channelHit
// accepts.
const int HitTolerance = 5;

// Maps an axis to its slot in m_configured: the enum value plus one.
int axisSlot(Scope::Axis A)
{
    return int(A) + 1;
}

} // namespace

namespace VclColor {

bool fromText(const QString &Text, QColor &Color)
{
    // Surrounding spaces are ignored; an empty or all-space text is rejected without changing
    // Color.
    const QString T = Text.trimmed();
    if (T.isEmpty())
        return false;
    // Names match without regard to case, so "CLRED" and "clRed" both give red.
    for (const NamedColor &N : NamedColors) {
        if (T.compare(QLatin1String(N.Name), Qt::CaseInsensitive) == 0) {
            Color = fromTColor(N.Value);
            return true;
        }
    }
    bool Ok = false;
    qlonglong Value = 0;
    // "$FF", "0xFF" and "255" all give 255, which is pure red; text with any other character fails
    // to parse and Color is left unchanged.
    if (T.startsWith(QLatin1Char('$')))
        Value = T.mid(1).toLongLong(&Ok, 16);
    else if (T.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        Value = T.mid(2).toLongLong(&Ok, 16);
    else
        Value = T.toLongLong(&Ok, 10);
    // Negative values are system colours and bigger ones palette entries: neither is a plain RGB colour.
    if (!Ok || Value < 0 || Value > 0xFFFFFF)
        return false;
    Color = fromTColor(unsigned(Value));
    return true;
}

QString toText(const QColor &Color)
{
    // A colour without a name comes back as a decimal number: QColor(1, 2, 3) is 0x030201, written
    // "197121", which fromText reads back to the same colour.
    const unsigned Value = toTColor(Color);
    for (const NamedColor &N : NamedColors) {
        if (N.Value == Value)
            return QLatin1String(N.Name);
    }
    return QString::number(Value);
}

} // namespace VclColor

// One curve's points are kept here as well as in its graph, so hold can delay handing them over
// and clearing can rebuild the graph.
struct Scope::ChannelData
{
    QCPGraph *Graph = nullptr;
    QVector<double> X, Y;
    QString Name;
    QColor Color = Qt::red;
    int AxisIndex = 0;
    bool Visible = true;
    int Synced = 0;      // points already handed to the graph
    bool Resync = false; // the graph holds points that are gone
};

Scope::Scope(QWidget *parent) : QWidget(parent)
{
    // The layout, plot and toolbar are children of the scope, and graphs, items and layers belong
    // to the plot, so only the ChannelData records need deleting by hand.
    auto *Plot = new ScopePlot(this);
    m_plot = Plot;
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("scopeToolbar"));
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setVisible(false);

    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(m_toolbar);
    Layout->addWidget(m_plot, 1);

    m_plot->setMouseTracking(true);
    m_plot->setSelectionTolerance(HitTolerance);

    QCPAxisRect *Rect = m_plot->axisRect();
    // Two extra left axes join the plot's default yAxis; axis() finds them at left-axis indices 1
    // and 2.
    QCPAxis *Y1 = Rect->addAxis(QCPAxis::atLeft);
    QCPAxis *Y2 = Rect->addAxis(QCPAxis::atLeft);
    Y1->grid()->setVisible(false);
    Y2->grid()->setVisible(false);

    // Fixed tickers with ssMultiples use steps of 100 on X and 10 on the first Y axis, scaled by
    // whole multiples when the range is too wide for that many ticks.
    QSharedPointer<QCPAxisTickerFixed> XTicker(new QCPAxisTickerFixed);
    XTicker->setTickStep(100);
    XTicker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    m_plot->xAxis->setTicker(XTicker);
    QSharedPointer<QCPAxisTickerFixed> YTicker(new QCPAxisTickerFixed);
    YTicker->setTickStep(10);
    YTicker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    m_plot->yAxis->setTicker(YTicker);

    // The legend gets its own column right of the plot, kept at the top by an empty cell below it.
    Rect->insetLayout()->take(m_plot->legend);
    // The tiny column stretch factor keeps the legend column at its minimum width, and the tiny
    // row stretch lets the empty cell below take all the spare height.
    auto *Side = new QCPLayoutGrid;
    m_plot->plotLayout()->addElement(0, 1, Side);
    m_plot->plotLayout()->setColumnStretchFactor(1, 0.001);
    Side->addElement(0, 0, m_plot->legend);
    Side->addElement(1, 0, new QCPLayoutElement(m_plot));
    Side->setRowStretchFactor(0, 0.001);
    Side->setRowStretchFactor(1, 1);
    m_plot->legend->setVisible(true);
    m_plot->legend->setSelectableParts(QCPLegend::spNone);

    // Cursor and labels on a layer of their own above the curves; it is buffered so dragging the cursor does not
    // redraw the curves.
    m_plot->addLayer(QStringLiteral("marks"), m_plot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    m_marks = m_plot->layer(QStringLiteral("marks"));
    m_marks->setMode(QCPLayer::lmBuffered);

    // A straight line through (X, 0) and (X, 1) is vertical and spans the whole plot height at any
    // Y zoom.
    m_cursor = new QCPItemStraightLine(m_plot);
    m_cursor->setLayer(m_marks);
    m_cursor->setSelectable(false);
    m_cursor->setPen(QPen(Qt::yellow, 2));
    m_cursor->point1->setCoords(0, 0);
    m_cursor->point2->setCoords(0, 1);
    m_cursor->setVisible(false);

    // These are the configured ranges the zoom-off actions return to; the view ranges start equal
    // to them.
    m_configured[axisSlot(XAxis)] = {0, 1000};
    m_configured[axisSlot(YAxis0)] = {0, 100};
    m_configured[axisSlot(YAxis1)] = {0, 100};
    m_configured[axisSlot(YAxis2)] = {0, 2};
    for (Axis A : {XAxis, YAxis0, YAxis1, YAxis2}) {
        QCPAxis *Ax = axis(A);
        Ax->setVisible(true);
        Ax->setRange(m_configured[axisSlot(A)].Min, m_configured[axisSlot(A)].Max);
        // m_quietRange is nonzero only while the scope sets a range itself, so only changes made
        // by the user's zooming or panning are reported.
        connect(Ax, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this] {
            if (m_quietRange == 0)
                queueZoomChanged();
        });
    }

    // Rectangle zoom acts on every axis, the wheel on X alone; dragging pans (with Ctrl held).
    m_plot->setInteractions(QCP::iRangeZoom);
    // Drag panning is off here and is switched on per press by plotMousePress only while Ctrl is
    // held.
    m_plot->setSelectionRectMode(QCP::srmZoom);
    const QList<QCPAxis *> YAxes{m_plot->yAxis, Y1, Y2};
    Rect->setRangeZoomAxes(QList<QCPAxis *>{m_plot->xAxis}, YAxes);
    Rect->setRangeZoom(Qt::Horizontal);
    Rect->setRangeDragAxes(QList<QCPAxis *>{m_plot->xAxis}, YAxes);
    Rect->setRangeDrag(Qt::Horizontal | Qt::Vertical);

    Plot->BeforePress = [this](QMouseEvent *E) { return plotMousePress(E); };
    Plot->BeforeMove = [this](QMouseEvent *E) { return plotMouseMove(E); };
    Plot->BeforeRelease = [this](QMouseEvent *E) { return plotMouseRelease(E); };
    Plot->AfterRelease = [this](QMouseEvent *E) { plotMouseReleased(E); };

    // Each toolbar entry resets one axis to its configured range; the object names let tests find
    // the actions.
    const struct
    {
        const char *Text;
        const char *Name;
        int A;
    } ZoomOffs[] = {{"ZoomOff X", "zoomOffX", XAxis},
                    {"ZoomOff Y1", "zoomOffY1", YAxis0},
                    {"ZoomOff Y2", "zoomOffY2", YAxis1},
                    {"ZoomOff Y3", "zoomOffY3", YAxis2}};
    for (const auto &Z : ZoomOffs) {
        QAction *Act = m_toolbar->addAction(QString::fromLatin1(Z.Text));
        Act->setObjectName(QString::fromLatin1(Z.Name));
        const Axis A = Axis(Z.A);
        connect(Act, &QAction::triggered, this, [this, A] { axisZoomOff(A); });
    }
    QAction *All = m_toolbar->addAction(tr("Zoom all"));
    All->setObjectName(QStringLiteral("zoomAll"));
    connect(All, &QAction::triggered, this, &Scope::zoomReset);

    // A label at the plot's edge leans into the plot instead of being cut in half.
    connect(m_plot, &QCustomPlot::beforeReplot, this, &Scope::alignLabelsAtEdges);

    // Replots happen only from this timer, so many points added between ticks cost a single
    // replot.
    m_refresh = new QTimer(this);
    m_refresh->setInterval(200);
    connect(m_refresh, &QTimer::timeout, this, &Scope::refreshTick);
    m_refresh->start();
}

// The graphs are not deleted here: the plot owns them and removes them when it is destroyed.
Scope::~Scope()
{
    qDeleteAll(m_channels);
}

// Any value other than XAxis or YAxis0 to YAxis2 falls back to left-axis index 0.
QCPAxis *Scope::axis(Axis A) const
{
    if (A == XAxis)
        return m_plot->xAxis;
    const int I = (A >= YAxis0 && A <= YAxis2) ? int(A) : 0;
    return m_plot->axisRect()->axis(QCPAxis::atLeft, I);
}

// ---- channels

int Scope::addChannel()
{
    // A new channel starts on Y axis 0, red, visible and unnamed, and its index is the channel
    // count minus one.
    auto *C = new ChannelData;
    C->Graph = m_plot->addGraph(m_plot->xAxis, axis(YAxis0));
    C->Graph->setAntialiased(false);
    m_channels.append(C);
    applyChannelLook(m_channels.size() - 1);
    invalidate();
    return m_channels.size() - 1;
}

void Scope::clearChannels()
{
    // Graphs are removed from the plot before the records that point to them are deleted, and the
    // hovered-channel index is reset because it no longer refers to anything.
    for (ChannelData *C : qAsConst(m_channels))
        m_plot->removeGraph(C->Graph);
    qDeleteAll(m_channels);
    m_channels.clear();
    m_overChannel = -1;
    invalidate();
}

int Scope::channelCount() const
{
    return m_channels.size();
}

Scope::ChannelData *Scope::channel(int Index) const
{
    // Out-of-range indices give null, which makes every per-channel setter a no-op and every
    // getter return a default.
    return Index >= 0 && Index < m_channels.size() ? m_channels[Index] : nullptr;
}

void Scope::setChannelName(int Index, const QString &Name)
{
    if (!channel(Index))
        return;
    m_channels[Index]->Name = Name;
    m_channels[Index]->Graph->setName(Name);
    invalidate();
}

QString Scope::channelName(int Index) const
{
    const ChannelData *C = channel(Index);
    return C ? C->Name : QString();
}

void Scope::setChannelColor(int Index, const QColor &Color)
{
    if (!channel(Index))
        return;
    m_channels[Index]->Color = Color;
    applyChannelLook(Index);
    invalidate();
}

QColor Scope::channelColor(int Index) const
{
    const ChannelData *C = channel(Index);
    return C ? C->Color : QColor();
}

void Scope::setChannelAxis(int Index, int AxisIndex)
{
    if (!channel(Index))
        return;
    // An axis index outside 0 to 2 moves the channel to the first Y axis instead of being refused.
    if (AxisIndex < 0 || AxisIndex > 2)
        AxisIndex = 0;
    m_channels[Index]->AxisIndex = AxisIndex;
    m_channels[Index]->Graph->setValueAxis(axis(Axis(AxisIndex)));
    invalidate();
}

int Scope::channelAxis(int Index) const
{
    const ChannelData *C = channel(Index);
    return C ? C->AxisIndex : 0;
}

void Scope::setChannelVisible(int Index, bool Visible)
{
    if (!channel(Index))
        return;
    m_channels[Index]->Visible = Visible;
    applyChannelLook(Index);
    invalidate();
}

bool Scope::channelVisible(int Index) const
{
    const ChannelData *C = channel(Index);
    return C && C->Visible;
}

void Scope::applyChannelLook(int Index)
{
    ChannelData *C = m_channels[Index];
    // The pen width is fixed at 1 and antialiasing was turned off in addChannel, keeping many
    // points cheap to draw.
    C->Graph->setPen(QPen(C->Color, 1));
    C->Graph->setVisible(C->Visible);
    // A hidden channel stays in the legend, greyed, so it can be shown again from there.
    if (QCPPlottableLegendItem *Item = m_plot->legend->itemWithPlottable(C->Graph))
        Item->setTextColor(C->Visible ? QColor(Qt::black) : QColor(Qt::gray));
}

// ---- points

void Scope::syncChannel(ChannelData *C)
{
    // A cleared channel discards everything the graph holds and then resends all current points
    // from the start.
    if (C->Resync) {
        C->Graph->data()->clear();
        C->Synced = 0;
        C->Resync = false;
    }
    const int N = C->X.size();
    if (C->Synced >= N)
        return;
    // A single new point goes in as one key and value; a batch goes in together, flagged sorted
    // only when its keys really ascend.
    if (N - C->Synced == 1) {
        C->Graph->addData(C->X.last(), C->Y.last());
    } else {
        const QVector<double> Keys = C->X.mid(C->Synced);
        const QVector<double> Values = C->Y.mid(C->Synced);
        C->Graph->addData(Keys, Values, std::is_sorted(Keys.cbegin(), Keys.cend()));
    }
    C->Synced = N;
}

void Scope::addPoint(int Index, double X, double Y)
{
    if (!channel(Index))
        return;
    ChannelData *C = m_channels[Index];
    C->X.append(X);
    C->Y.append(Y);
    // While held, the point is only stored; setHold(false) hands over everything stored since the
    // last sync.
    if (!m_hold)
        syncChannel(C);
    invalidate();
}

void Scope::addPoint(int Index, double Y)
{
    if (!channel(Index))
        return;
    const QVector<double> &X = m_channels[Index]->X;
    // Without an X the point goes one past the last X, or at 0 on an empty channel: after points
    // at 0 and 1 the next lands at 2.
    addPoint(Index, X.isEmpty() ? 0.0 : X.last() + 1, Y);
}

void Scope::addPoints(int Index, const QVector<double> &X, const QVector<double> &Y)
{
    if (!channel(Index))
        return;
    ChannelData *C = m_channels[Index];
    // Extra values in the longer vector are dropped; with either vector empty nothing is added and
    // nothing is marked for redraw.
    const int N = std::min(X.size(), Y.size());
    if (N == 0)
        return;
    C->X.append(X.mid(0, N));
    C->Y.append(Y.mid(0, N));
    if (!m_hold)
        syncChannel(C);
    invalidate();
}

void Scope::clearPoints(int Index)
{
    if (!channel(Index))
        return;
    ChannelData *C = m_channels[Index];
    C->X.clear();
    C->Y.clear();
    // While held, the graph keeps showing the old points until hold is released.
    C->Resync = true;
    if (!m_hold)
        syncChannel(C);
    invalidate();
}

int Scope::pointCount(int Index) const
{
    const ChannelData *C = channel(Index);
    return C ? C->X.size() : 0;
}

double Scope::pointX(int Index, int Point) const
{
    const ChannelData *C = channel(Index);
    // An invalid channel or point index yields 0 instead of failing.
    return C && Point >= 0 && Point < C->X.size() ? C->X[Point] : 0;
}

double Scope::pointY(int Index, int Point) const
{
    const ChannelData *C = channel(Index);
    return C && Point >= 0 && Point < C->Y.size() ? C->Y[Point] : 0;
}

// ---- axes

void Scope::setViewQuietly(Axis A, double Min, double Max)
{
    // A counter rather than a flag, so the guard holds if one quiet change causes another.
    ++m_quietRange;
    axis(A)->setRange(Min, Max);
    --m_quietRange;
    invalidate();
}

// The signal is emitted from the event loop after the current zoom or pan step has moved all its
// axes.
void Scope::queueZoomChanged()
{
    // A rectangle zoom moves four axes and a pan moves them at every mouse step: report once per round.
    if (m_zoomPending)
        return;
    m_zoomPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_zoomPending = false;
            emit zoomChanged();
        },
        Qt::QueuedConnection);
    invalidate();
}

void Scope::setAxisMin(Axis A, double Value)
{
    if (A < XAxis || A > YAxis2)
        return;
    Range &R = m_configured[axisSlot(A)];
    R.Min = Value;
    // The plot cannot hold a range upside down, so a minimum beyond the maximum waits on a range just above it
    // for the maximum that usually follows.
    const double Upper = axis(A)->range().upper;
    // With the view at 0 to 100, setAxisMin(150) shows 150 to 151; a following setAxisMax(300)
    // then sees 150 below 300 and shows 150 to 300.
    setViewQuietly(A, Value, Value < Upper ? Upper : std::max(R.Max, Value + 1));
}

void Scope::setAxisMax(Axis A, double Value)
{
    if (A < XAxis || A > YAxis2)
        return;
    Range &R = m_configured[axisSlot(A)];
    R.Max = Value;
    const double Lower = axis(A)->range().lower;
    // The mirror of setAxisMin: a maximum at or below the current minimum sits just below itself,
    // for example 99 to 100 for setAxisMax(100) with the configured minimum at 0 and the view
    // starting at 150.
    setViewQuietly(A, Value > Lower ? Lower : std::min(R.Min, Value - 1), Value);
}

// The configured range is what setAxisMin and setAxisMax stored; viewRange is what the axis shows
// now, which zooming may have changed.
Scope::Range Scope::configuredRange(Axis A) const
{
    if (A < XAxis || A > YAxis2)
        return Range();
    return m_configured[axisSlot(A)];
}

Scope::Range Scope::viewRange(Axis A) const
{
    if (A < XAxis || A > YAxis2)
        return Range();
    const QCPRange R = axis(A)->range();
    return Range{R.lower, R.upper};
}

void Scope::setXMaxAutoScale(bool On)
{
    // The flag is only stored and read back here.
    m_xMaxAutoScale = On;
}

bool Scope::xMaxAutoScale() const
{
    return m_xMaxAutoScale;
}

void Scope::axisZoomOff(Axis A)
{
    if (A < XAxis || A > YAxis2)
        return;
    const Range &R = m_configured[axisSlot(A)];
    setViewQuietly(A, R.Min, R.Max);
}

void Scope::setViewRange(Axis A, const Range &View)
{
    // An empty or upside-down range, or one with NaN, is refused without any change.
    if (A < XAxis || A > YAxis2 || !(View.Min < View.Max))
        return;
    setViewQuietly(A, View.Min, View.Max);
}

void Scope::zoomReset()
{
    // Each axis is reset quietly, so zoomChanged is emitted here once and directly rather than
    // queued.
    for (Axis A : {XAxis, YAxis0, YAxis1, YAxis2})
        axisZoomOff(A);
    emit zoomChanged();
}

// ---- display

void Scope::setHold(bool On)
{
    // Releasing hold syncs every channel; turning it on merely stops the syncs and replots from
    // then on.
    if (m_hold == On)
        return;
    m_hold = On;
    if (!m_hold) {
        for (ChannelData *C : qAsConst(m_channels))
            syncChannel(C);
        invalidate();
    }
}

bool Scope::hold() const
{
    return m_hold;
}

void Scope::setToolbarVisible(bool Visible)
{
    m_toolbar->setVisible(Visible);
}

bool Scope::toolbarVisible() const
{
    // Not isVisible(): that is false while the scope itself is not shown.
    return !m_toolbar->isHidden();
}

void Scope::invalidate()
{
    // Only marks for redraw; refreshTick does the replot later.
    m_dirty = true;
}

void Scope::refreshTick()
{
    // While held, the dirty flag stays set, so the first tick after release replots.
    if (!m_dirty || m_hold)
        return;
    m_dirty = false;
    // A queued refresh replots now and lets the widget repaint in the next event-loop round.
    m_plot->replot(QCustomPlot::rpQueuedRefresh);
}

// Replots at once, held or not (the held points are still kept back from the plot).
void Scope::redrawNow()
{
    m_dirty = false;
    m_plot->replot(QCustomPlot::rpImmediateRefresh);
}

int Scope::refreshInterval() const
{
    // The interval is fixed at 200 ms in the constructor.
    return m_refresh->interval();
}

bool Scope::saveJpeg(const QString &FileName, QString *Error)
{
    QSize Size = m_plot->size();
    // A plot never laid out still has the size of a fresh child widget.
    if (Size.width() < 50 || Size.height() < 50)
        Size = QSize(800, 400);
    // The picture is rendered at the widget's own size, or at 800 by 400 for a plot smaller than
    // 50 pixels either way.
    const QPixmap Picture = m_plot->toPixmap(Size.width(), Size.height());
    static_cast<ScopePlot *>(m_plot)->restoreLayout();
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    // The picture is encoded as JPEG into memory first, so a failed encoding never reaches the
    // file.
    if (Picture.isNull() || !Buffer.open(QIODevice::WriteOnly) || !Picture.save(&Buffer, "JPG")) {
        if (Error)
            *Error = QStringLiteral("Cannot write %1: the picture could not be made").arg(FileName);
        return false;
    }
    // The bytes and the Error pointer are handed to writeFile, whose result is returned.
    return writeFile(FileName, Bytes, Error);
}

// ---- labels

int Scope::addLabel()
{
    // A label is small text anchored at its bottom centre, in plot coordinates on the marks layer,
    // and is left out of selection.
    auto *Item = new QCPItemText(m_plot);
    Item->setLayer(m_marks);
    Item->setSelectable(false);
    QFont Font = Item->font();
    Font.setPointSize(8);
    Item->setFont(Font);
    Item->setPositionAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    Item->position->setType(QCPItemPosition::ptPlotCoords);
    m_labels.append(Item);
    m_labelData.append(Label());
    applyLabel(m_labels.size() - 1);
    return m_labels.size() - 1;
}

void Scope::clearLabels(int From)
{
    // A negative From clears every label; a From past the end removes nothing.
    From = qMax(From, 0);
    for (int i = From; i < m_labels.size(); ++i)
        m_plot->removeItem(m_labels[i]);
    if (From < m_labels.size()) {
        m_labels.resize(From);
        m_labelData.resize(From);
    }
    invalidate();
}

int Scope::labelCount() const
{
    return m_labels.size();
}

Scope::Label Scope::label(int Index) const
{
    // An invalid index returns a default Label.
    return (Index >= 0 && Index < m_labelData.size()) ? m_labelData[Index] : Label();
}

void Scope::setLabel(int Index, const Label &Value)
{
    if (Index < 0 || Index >= m_labelData.size())
        return;
    m_labelData[Index] = Value;
    applyLabel(Index);
}

void Scope::setLabelVisible(int Index, bool Visible)
{
    if (Index < 0 || Index >= m_labelData.size())
        return;
    m_labelData[Index].Visible = Visible;
    applyLabel(Index);
}

void Scope::applyLabel(int Index)
{
    const Label &L = m_labelData[Index];
    QCPItemText *Item = m_labels[Index];
    Item->setText(L.Name);
    Item->setVisible(L.Visible);
    // A label follows its Y axis, so zooming that axis moves the label with the curves on it.
    Item->position->setAxes(m_plot->xAxis, axis(Axis(L.AxisIndex)));
    Item->position->setCoords(L.X, L.Y);
    invalidate();
}

void Scope::alignLabelsAtEdges()
{
    // Runs before every replot, because a zoom can bring a label to an edge or take it away.
    const QRect Area = m_plot->axisRect()->rect();
    for (QCPItemText *Item : qAsConst(m_labels)) {
        if (!Item->visible())
            continue;
        const double X = m_plot->xAxis->coordToPixel(Item->position->coords().x());
        const double Half = QFontMetricsF(Item->font()).horizontalAdvance(Item->text()) / 2 + Item->padding().left();
        Qt::Alignment Horizontal = Qt::AlignHCenter;
        // A label at pixel 10 whose half width is 20, in an area starting at pixel 5, would begin
        // at -10, so it is anchored at its left end and grows into the plot instead.
        if (X - Half < Area.left())
            Horizontal = Qt::AlignLeft;
        else if (X + Half > Area.right())
            Horizontal = Qt::AlignRight;
        Item->setPositionAlignment(Qt::AlignBottom | Horizontal);
    }
}

// ---- cursor

void Scope::setCursorVisible(bool Visible)
{
    m_cursor->setVisible(Visible);
    invalidate();
}

bool Scope::cursorVisible() const
{
    return m_cursor->visible();
}

void Scope::setCursorX(double X)
{
    // Setting the same position again emits nothing.
    if (X == m_cursorX)
        return;
    const double Old = m_cursorX;
    m_cursorX = X;
    m_cursor->point1->setCoords(X, 0);
    m_cursor->point2->setCoords(X, 1);
    invalidate();
    // The signal carries the old and new X positions.
    emit cursorPositionChanged(0, Old, X);
}

double Scope::cursorX() const
{
    return m_cursorX;
}

// ---- mouse

int Scope::legendChannelAt(const QPoint &Pos) const
{
    if (!m_plot->legend->visible())
        return -1;
    // Returns the first visible channel whose legend entry holds the point, or -1 while the legend
    // is hidden.
    for (int I = 0; I < m_channels.size(); ++I) {
        QCPPlottableLegendItem *Item = m_plot->legend->itemWithPlottable(m_channels[I]->Graph);
        if (Item && Item->visible() && Item->rect().contains(Pos))
            return I;
    }
    return -1;
}

int Scope::channelHit(const QPoint &Pos, double *X, double *Y) const
{
    int Best = -1;
    double BestDistance = std::numeric_limits<double>::max();
    int BestPoint = -1;
    for (int I = 0; I < m_channels.size(); ++I) {
        const ChannelData *C = m_channels[I];
        if (!C->Visible || C->Graph->dataCount() == 0)
            continue;
        QVariant Details;
        // selectTest returns a negative distance when the graph is not near at all.
        const double D = C->Graph->selectTest(QPointF(Pos), false, &Details);
        // A gap (a NaN point) is nothing to hit: its distance and its value are no numbers.
        if (!(D >= 0) || D > HitTolerance || D >= BestDistance)
            continue;
        const QCPDataSelection Sel = Details.value<QCPDataSelection>();
        // Details names the data point nearest the mouse; a NaN value there is a gap in the curve,
        // not a hit.
        if (Sel.isEmpty() || std::isnan(C->Graph->data()->at(Sel.dataRange().begin())->value))
            continue;
        Best = I;
        BestDistance = D;
        BestPoint = Sel.dataRange().begin();
    }
    if (Best >= 0) {
        // X and Y receive the nearest data point's values, not the mouse position; they are left
        // untouched when nothing is hit.
        const auto It = m_channels[Best]->Graph->data()->at(BestPoint);
        if (X)
            *X = It->key;
        if (Y)
            *Y = It->value;
    }
    return Best;
}

int Scope::channelAt(const QPoint &Pos) const
{
    return channelHit(Pos, nullptr, nullptr);
}

bool Scope::nearCursor(const QPoint &Pos) const
{
    // The cursor can only be picked up while it is visible and the press lies inside the axis
    // rectangle.
    if (!m_cursor->visible() || !m_plot->axisRect()->rect().contains(Pos))
        return false;
    const double Px = m_plot->xAxis->coordToPixel(m_cursorX);
    return std::abs(Px - Pos.x()) <= CursorGrip;
}

bool Scope::plotMousePress(QMouseEvent *Event)
{
    m_pressPos = Event->pos();
    m_draggingCursor = false;
    // A left press on the cursor line is consumed, so the plot neither zooms nor pans during the
    // drag.
    if (Event->button() == Qt::LeftButton && nearCursor(Event->pos())) {
        m_draggingCursor = true;
        return true;
    }
    const bool Pan = Event->button() == Qt::LeftButton && (Event->modifiers() & Qt::ControlModifier);
    const bool RectZoom = Event->button() == Qt::LeftButton && !Pan;
    // Ctrl with the left button pans, the left button alone draws a zoom rectangle, and any other
    // button does neither.
    m_plot->setInteraction(QCP::iRangeDrag, Pan);
    m_plot->setSelectionRectMode(RectZoom ? QCP::srmZoom : QCP::srmNone);
    return false;
}

bool Scope::plotMouseMove(QMouseEvent *Event)
{
    if (m_draggingCursor) {
        if (Event->buttons() & Qt::LeftButton) {
            // The cursor follows the mouse X in plot coordinates, and only the buffered marks
            // layer is redrawn, leaving the curves as they are.
            setCursorX(m_plot->xAxis->pixelToCoord(Event->pos().x()));
            m_marks->replot();
        }
        return true;
    }
    // With a button held the plot is zooming or panning, so hover tests and tooltips wait.
    if (Event->buttons() != Qt::NoButton)
        return false;

    double X = 0, Y = 0;
    const int Channel = channelHit(Event->pos(), &X, &Y);
    // overChannel is emitted only when the mouse enters a different channel, not when it leaves
    // all of them.
    if (Channel != m_overChannel) {
        m_overChannel = Channel;
        if (Channel >= 0)
            emit overChannel(Channel);
    }
    if (Channel >= 0) {
        // The tooltip shows Y to six significant digits; CustomMouseHitLabel, when set, may
        // rewrite that text from the hit point's X and Y.
        QString Text = QString::number(Y, 'g', 6);
        if (CustomMouseHitLabel)
            CustomMouseHitLabel(X, Y, Text);
        QToolTip::showText(Event->globalPosition().toPoint(), Text, m_plot);
    } else {
        QToolTip::hideText();
    }
    return false;
}

bool Scope::plotMouseRelease(QMouseEvent *Event)
{
    if (!m_draggingCursor)
        return false;
    m_draggingCursor = false;
    // A full replot after the drag ends brings both layers in step at the cursor's final place.
    if (Event->button() == Qt::LeftButton)
        m_plot->replot(QCustomPlot::rpQueuedReplot);
    return true;
}

void Scope::plotMouseReleased(QMouseEvent *Event)
{
    // Restores the defaults changed in plotMousePress, so the next press starts from rectangle
    // zoom without panning.
    m_plot->setInteraction(QCP::iRangeDrag, false);
    m_plot->setSelectionRectMode(QCP::srmZoom);
    // A release more than 3 pixels from its press was a drag: pressing at (100, 50) and releasing
    // at (102, 51) is a distance of 3 and still counts as a click.
    if ((Event->pos() - m_pressPos).manhattanLength() > ClickSlack)
        return;
    const QPoint Pos = Event->pos();
    const int LegendChannel = legendChannelAt(Pos);
    if (Event->button() == Qt::LeftButton) {
        // A left click on a legend entry is reported as a legend click, not as a click on the
        // curve under it.
        if (LegendChannel >= 0) {
            emit legendItemClicked(LegendChannel);
            return;
        }
        double X = 0, Y = 0;
        const int Channel = channelHit(Pos, &X, &Y);
        if (Channel >= 0)
            emit channelClicked(Channel, X, Y);
    } else if (Event->button() == Qt::RightButton) {
        // A right click on a legend entry opens the channel menu; anywhere else the scope reports
        // a context menu request at that screen position.
        const QPoint Global = m_plot->mapToGlobal(Pos);
        if (LegendChannel >= 0)
            showChannelMenu(LegendChannel, Global);
        else
            emit contextMenuRequested(Global);
    }
}

void Scope::showChannelMenu(int Index, const QPoint &GlobalPos)
{
    if (!channel(Index))
        return;
    auto *Menu = new QMenu(this);
    Menu->setObjectName(QStringLiteral("channelMenu"));
    // The menu is deleted when it closes, so a menu opened on every right click does not
    // accumulate.
    Menu->setAttribute(Qt::WA_DeleteOnClose);
    // The channel is looked up again when an entry is chosen: the channels may have been rebuilt meanwhile.
    const QCPGraph *Graph = m_channels[Index]->Graph;
    // The saved index is trusted only while the same graph still sits at it; otherwise a chosen
    // entry does nothing.
    auto Still = [this, Index, Graph] { return Index < m_channels.size() && m_channels[Index]->Graph == Graph; };

    QAction *Visible = Menu->addAction(tr("Visible"));
    Visible->setCheckable(true);
    Visible->setChecked(m_channels[Index]->Visible);
    connect(Visible, &QAction::triggered, this, [this, Index, Still](bool On) {
        if (!Still())
            return;
        setChannelVisible(Index, On);
        emit channelSettingsChanged(Index);
    });

    QMenu *Colours = Menu->addMenu(tr("Colour"));
    // The action group makes the colour entries exclusive, so only one shows a check at a time.
    auto *ColourGroup = new QActionGroup(Colours);
    const unsigned Current = toTColor(m_channels[Index]->Color);
    for (int I = 0; I < StandardColorCount; ++I) {
        const NamedColor &N = NamedColors[I];
        QPixmap Swatch(12, 12);
        Swatch.fill(fromTColor(N.Value));
        QAction *Act = Colours->addAction(QIcon(Swatch), QLatin1String(N.Name));
        Act->setCheckable(true);
        // Only an exact match with one of the first sixteen names is checked; any other colour
        // leaves every entry unchecked.
        Act->setChecked(N.Value == Current);
        ColourGroup->addAction(Act);
        const QColor Colour = fromTColor(N.Value);
        connect(Act, &QAction::triggered, this, [this, Index, Still, Colour] {
            if (!Still())
                return;
            setChannelColor(Index, Colour);
            emit channelSettingsChanged(Index);
        });
    }

    QMenu *Axes = Menu->addMenu(tr("Axis"));
    auto *AxisGroup = new QActionGroup(Axes);
    // Entries are numbered from 1 for the user, but each stores the zero-based axis index that
    // setChannelAxis takes.
    for (int A = 0; A < 3; ++A) {
        QAction *Act = Axes->addAction(tr("Axis %1").arg(A + 1));
        Act->setCheckable(true);
        Act->setChecked(m_channels[Index]->AxisIndex == A);
        AxisGroup->addAction(Act);
        connect(Act, &QAction::triggered, this, [this, Index, Still, A] {
            if (!Still())
                return;
            setChannelAxis(Index, A);
            emit channelSettingsChanged(Index);
        });
    }

    // popup returns at once; the chosen entry acts later through its connected slot.
    Menu->popup(GlobalPos);
}

} // namespace platform
