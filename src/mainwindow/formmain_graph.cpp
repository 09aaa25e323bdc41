// The graph page: the scope's channels from the profile's graph points, the sample buffer behind them, paging,
// zoom, time labels, the cursor readout, bit channels and saving the channel settings back into the profile.
#include "formmain.h"

#include "forms.h"
#include "link/apptools.h"
#include "platform/inifile.h"
#include "platform/localeformat.h"
#include "platform/prompts.h"
#include "platform/scope.h"
#include "splashscreen.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidgetAction>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

using platform::Scope;

// Heights on YAxis2, which SetupGraph fixes at 0..2, so every time label sits just above its date
// label near the bottom of the plot.
constexpr double TimeLabelY = 0.05;
constexpr double DateLabelY = 0.02;

// The scope's configured ranges are the page the program set; a mouse zoom changes only the view, so samples,
// time labels and pages follow the configured X range and the zoom labels the view.
int xAxisJump(const TFormMain &form)
{
    // The page width in samples at Zoom 1. Every page, scroll and label computation below
    // multiplies it by Zoom.
    return form.UpdateTimerCallBackEvents.XAxisJump;
}

// J x 1.1 x Zoom, a half to the even neighbour.
double pageEnd(const TFormMain &form)
{
    // For example, J=100 and Zoom=2 give 220. A page therefore shows a tenth more than the J x
    // Zoom samples that one scroll step moves.
    return std::nearbyint(xAxisJump(form) * 1.1 * form.Zoom);
}

QString field(const QString &record, int index)
{
    return AppTools::GetRecordField(record, index);
}

// Only a graph point whose field 12 is exactly "1" after trimming gets a scope channel in
// SetupGraph.
bool plotted(const QString &graphPoint)
{
    return field(graphPoint, 12).trimmed() == QLatin1String("1");
}

// 16 binary digits, split after the eighth by the given gap.
QString binaryText(double value, const QString &gap)
{
    // The int cast drops any fraction, so a clicked Y of 5.7 shows the bits of 5.
    const QString bits = AppTools::IntToBinText(int(value), 16);
    return bits.left(8) + gap + bits.mid(8);
}

QString generalNumber(double value)
{
    // Up to 15 significant digits, so a whole-number axis end such as 110 is written without
    // decimals.
    return QString::number(value, 'g', 15);
}

// The caption without ":[" and the given number of characters after it.
QString captionBase(const QString &caption, int after)
{
    // captionBase("Temp:[12.34]", 6) gives "Temp", and a caption without ":[" comes back
    // unchanged. IsBitChannel passes 18, which covers a bit caption's 16 digits, its one-character
    // gap and the closing "]".
    const int at = caption.indexOf(QLatin1String(":["));
    if (at < 0)
        return caption;
    return caption.left(at) + caption.mid(at + 2 + after);
}

TFormMain::TPlottedChannel plottedChannel(const QString &graphPoint, int line)
{
    const QStringList fields = AppTools::ParseFields(graphPoint);
    TFormMain::TPlottedChannel channel;
    // Line is the graph point's index in GraphPointLines. SaveGraphPoints uses it to find the
    // profile key it writes back to.
    channel.Line = line;
    channel.Name = fields.value(0).trimmed();
    // A position that is no whole number stays -1, a field no line has: the channel is a gap, named at set-up.
    // Offset, decimals and type that are none count as 0: the value is still the device's.
    AppTools::ReadWhole(fields.value(3), channel.Position);
    AppTools::ReadWhole(fields.value(4), channel.Offset);
    AppTools::ReadWhole(fields.value(5), channel.Decimals);
    AppTools::ReadWhole(fields.value(6), channel.Type);
    return channel;
}

// 10 to the power decimals; a file's open asks for it for every value.
double decimalDivisor(int decimals)
{
    // Decimals 0..9 come from the table. Any other count, negative ones included, falls back to
    // pow; decimals -1 multiplies by 10.
    static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    return decimals >= 0 && decimals < int(std::size(Powers)) ? Powers[decimals] : std::pow(10.0, decimals);
}

// A field as an integer, as trimmed().toLongLong() reads it. Plain decimal digits, as the program writes them, are
// read here: a file's open reads every value of every line, and the general reading costs several times the rest.
qint64 fieldInteger(QStringView field, bool &ok)
{
    const qsizetype n = field.size();
    // The fast path takes an optional sign followed only by digits. For example, "-1234" reads
    // 1234 and returns -1234.
    qsizetype i = n > 0 && (field[0] == QLatin1Char('-') || field[0] == QLatin1Char('+')) ? 1 : 0;
    // At most 18 digits, so v stays below 10^18 and cannot overflow qint64. An empty field, a bare
    // sign, a longer number or any space or other character goes to the general reading.
    if (n - i >= 1 && n - i <= 18) {
        qint64 v = 0;
        for (; i < n; ++i) {
            const char16_t c = field[i].unicode();
            if (c < u'0' || c > u'9')
                break;
            v = v * 10 + (c - u'0');
        }
        // Only a field made entirely of digits after the sign stops the loop at n.
        if (i == n) {
            ok = true;
            return field[0] == QLatin1Char('-') ? -v : v;
        }
    }
    // The general reading also accepts surrounding spaces, such as " 12 ", and sets ok to false
    // for empty or non-numeric text.
    return field.trimmed().toLongLong(&ok);
}

// The scaled value of a channel in a datalog line given as its fields; NaN, a gap in the graph, when the line has
// no such field or no whole number of 32 bits in it.
double scaleGraphValue(const TFormMain::TPlottedChannel &channel, const QList<QStringView> &fields)
{
    qint64 f = 0;
    // fields.value returns an empty view for Position -1 or for a position past the line's end. An
    // empty view fails to read, so such a channel is a gap.
    if (!TFormMain::ChannelFieldValue(fields.value(channel.Position), f))
        return std::numeric_limits<double>::quiet_NaN();
    // A type of 200 or more keeps only the low 16 bits, so a field of -1 becomes 65535.
    if (channel.Type >= 200)
        f &= 0xFFFF;
    // Offset is added before the division. For example, field 1234 with offset 6 and decimals 2
    // gives 12.4.
    return double(f + channel.Offset) / decimalDivisor(channel.Decimals);
}

// The caption of channel with value: 16 binary digits for a bit channel (type 100), else two decimals; "--" for
// a sample with no value.
void showChannelValue(TFormMain &form, int channel, double value)
{
    // value() returns a default channel for an index past the list, so such an index takes the
    // FormatChannelCaption branch.
    const TFormMain::TPlottedChannel plotted = form.PlottedChannels.value(channel);
    // A bit channel's whole caption is rebuilt from its name. A NaN on a bit channel falls through
    // to FormatChannelCaption and shows "--".
    if (plotted.Type == 100 && !std::isnan(value))
        form.graph->setChannelName(channel, plotted.Name + QStringLiteral(":[") +
                                                binaryText(value, QStringLiteral(" ")) + QLatin1Char(']'));
    else
        form.graph->setChannelName(channel, form.FormatChannelCaption(form.graph->channelName(channel), value));
}

// The label, scroll range and page after a change of Zoom.
void showZoom(TFormMain &form)
{
    form.GraphZoomLevelLabel->setText(QStringLiteral("Zoom: ") + QString::number(form.Zoom));
    // The scroll range is recalculated first because a larger Zoom can lower the bar's value. The
    // page is then redrawn at the clamped position.
    form.UpdateGraphScroll();
    form.UpdateTestData(form.GraphScroll->value());
    form.UpdateTimeLabels();
}

// The bit pop-up's one item: a row of 20 pixels per line, lime behind a set bit.
class TBinaryView : public QWidget
{
public:
    explicit TBinaryView(const QStringList &lines) : m_lines(lines)
    {
        // Mouse events pass through to the menu underneath, and the fixed size makes the menu
        // reserve exactly the rows the view paints.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override
    {
        // 5 pixels a character, or what the text really takes in this font when that is more.
        int text = 0;
        for (const QString &line : m_lines)
            text = std::max(text, fontMetrics().horizontalAdvance(line) + 10);
        // Each dimension is at least 1, so an empty list still yields a valid 1x1 size.
        return QSize(std::max({1, 5 * AppTools::MaxStringLength(m_lines), text}),
                     std::max(1, 20 * int(m_lines.size())));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor window = palette().color(QPalette::Window);
        painter.fillRect(rect(), window);
        QFont font = painter.font();
        font.setBold(false);
        font.setItalic(false);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int i = 0; i < m_lines.size(); ++i) {
            const QRect row(0, 20 * i, width(), 20);
            // FillBinaryView puts each bit's digit first, so the first character decides the row
            // colour. The text is inset 5 pixels from the left and 4 from the top of its 20-pixel
            // row.
            painter.fillRect(row, m_lines.at(i).startsWith(QLatin1Char('1')) ? QColor(Qt::green) : window);
            painter.drawText(QRect(row.left() + 5, row.top() + 4, row.width() - 5, row.height() - 4),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_lines.at(i));
        }
    }

private:
    // The lines are captured when the view is built. ShowBinaryPopup makes a new view for each
    // opening, so a later FillBinaryView is shown.
    QStringList m_lines;
};

} // namespace

// ---- controls

void TFormMain::ConnectGraphControls()
{
    // As designed, until the first profile replaces it.
    graph->setChannelName(graph->addChannel(), QStringLiteral("Channel0"));
    // The scope asks this callback for the axis text under the mouse. graphCustomMouseHitLabel
    // leaves the text as the scope gave it, unless the value is NaN or belongs to a bit channel.
    graph->CustomMouseHitLabel = [this](double x, double y, QString &text) { graphCustomMouseHitLabel(x, y, text); };
    connect(graph, &Scope::cursorPositionChanged, this,
            [this](int index, double oldX, double newX) { graphCursorsPositionChange(index, oldX, newX); });
    connect(graph, &Scope::overChannel, this, [this](int index) { graphOverChannel(index); });
    connect(graph, &Scope::legendItemClicked, this, [this](int index) { graphLegendChannelsItemClick(index); });
    connect(graph, &Scope::channelClicked, this,
            [this](int index, double x, double y) { graphChannelsClick(index, x, y); });
    connect(graph, &Scope::zoomChanged, this, [this] { graphZoomChanged(); });
    connect(graph, &Scope::contextMenuRequested, this, [this](const QPoint &pos) { graphContextPopup(pos); });

    // Checkable, so Hold1Click can read the state the click has just toggled, and Graphitems1Click
    // can mirror the toolbar.
    Graphitems1->setCheckable(true);
    Hold1->setCheckable(true);
    connect(Graphitems1, &QAction::triggered, this, [this] { Graphitems1Click(); });
    connect(Hold1, &QAction::triggered, this, [this] { Hold1Click(); });
    connect(zoomall1, &QAction::triggered, this, [this] { zoomall1Click(); });
    connect(Cleargraph1, &QAction::triggered, this, [this] { Cleargraph1Click(); });

    // The bar stays off with an empty range until UpdateGraphScroll finds more than one page of
    // samples.
    GraphScroll->setEnabled(false);
    GraphScroll->setRange(0, 0);
    GraphScroll->setPageStep(0);
    // Dragging only moves the time preview labels. The page itself is redrawn on release, through
    // ScrollEnd.
    connect(GraphScroll, &QScrollBar::sliderMoved, this, [this](int pos) { GraphScrollScroll(ScrollTrack, pos); });
    connect(GraphScroll, &QScrollBar::sliderReleased, this,
            [this] { GraphScrollScroll(ScrollEnd, GraphScroll->value()); });
    // An arrow or page click moves the bar first; its end of scroll follows once the new position stands.
    connect(GraphScroll, &QScrollBar::actionTriggered, this, [this](int action) {
        // A drag also arrives as SliderMove, and sliderMoved and sliderReleased already handle it.
        // Only arrow, page and to-end steps are queued here.
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            QTimer::singleShot(0, this, [this] { GraphScrollScroll(ScrollEnd, GraphScroll->value()); });
    });
    connect(GraphZoomPlusButton, &QPushButton::clicked, this, [this] { GraphZoomPlusButtonClick(); });
    connect(GraphZoomMinusButton, &QPushButton::clicked, this, [this] { GraphZoomMinusButtonClick(); });

    // A placeholder that ShowBinaryPopup replaces on each opening. binaryview1 always points at
    // the item currently in the menu.
    binaryview1 = GraphBinaryPopup->addAction(QStringLiteral("binaryview"));
    binaryview1->setObjectName(QStringLiteral("binaryview1"));
    ShowBinaryPopup = [this] {
        // The item is made anew for every opening: a menu keeps the widget it made for an item's first showing.
        GraphBinaryPopup->removeAction(binaryview1);
        delete binaryview1;
        auto *item = new QWidgetAction(GraphBinaryPopup);
        item->setObjectName(QStringLiteral("binaryview1"));
        item->setText(QStringLiteral("binaryview"));
        // The view copies BinaryViewLines, so FillBinaryView must run before each call, as the two
        // click handlers do.
        item->setDefaultWidget(new TBinaryView(BinaryViewLines));
        GraphBinaryPopup->addAction(item);
        binaryview1 = item;
        GraphBinaryPopup->popup(QCursor::pos());
    };
}

// ---- set-up and clear

void TFormMain::SetupGraph(bool CreateChannels)
{
    // Cleared so UpdateTimeLabels does not return early after a set-up that happens in the middle
    // of a drag.
    ScrollTracking = false;
    graph->setAxisMin(Scope::YAxis0, -40);
    graph->setAxisMax(Scope::YAxis0, 100);
    graph->setAxisMin(Scope::YAxis1, 0);
    graph->setAxisMax(Scope::YAxis1, 4096);
    graph->setAxisMin(Scope::YAxis2, 0);
    graph->setAxisMax(Scope::YAxis2, 2);
    // Autoscale stays off, so samples past the page end never stretch the X axis. Paging sets the
    // range instead.
    graph->setXMaxAutoScale(false);
    graph->setAxisMax(Scope::XAxis, pageEnd(*this));
    // Without CreateChannels only the axis ranges are reset. Channels, labels and buffers are left
    // as they are.
    if (!CreateChannels)
        return;

    // The held lines belong to the channels about to go.
    if (HeldDatalog.LineCount() > 0)
        ClearGraph(TClearMode::NewLayout);
    // The label indices are kept, so later code addresses the two scroll labels and the five time
    // and date pairs by these stored numbers.
    graph->clearLabels();
    ScrollTimeLabel = graph->addLabel();
    ScrollDateLabel = graph->addLabel();
    for (int i = 0; i < 5; ++i) {
        TimeLabels[i] = graph->addLabel();
        DateLabels[i] = graph->addLabel();
    }

    // Each plotted line adds one scope channel and one PlottedChannels entry together. Code
    // elsewhere uses one index p for the scope channel, PlottedChannels and GraphValues.
    graph->clearChannels();
    PlottedChannels.clear();
    for (int k = 0; k < GraphPointLines.size(); ++k) {
        const QString &line = GraphPointLines.at(k);
        if (!plotted(line))
            continue;
        const int channel = graph->addChannel();
        PlottedChannels << plottedChannel(line, k);
        graph->setChannelName(channel, PlottedChannels.last().Name);
        if (PlottedChannels.last().Position < 0)
            LogEvent(QStringLiteral("Graph channel %1: data position \"%2\" is no field of the datalog line: not drawn")
                         .arg(PlottedChannels.last().Name, field(line, 3).trimmed()));
        bool ok = false;
        // Field 1 counts axes from 1. For example, "3" gives axis 2, while "0", "4" or text
        // without digits fall back to axis 0.
        int axis = AppTools::DigitsOnly(field(line, 1)).toInt(&ok);
        axis = ok ? axis - 1 : -1;
        graph->setChannelAxis(channel, axis < 0 || axis > 2 ? 0 : axis);
        QColor colour;
        // An unknown colour leaves the scope's own colour on the channel and is logged.
        if (platform::VclColor::fromText(field(line, 2).trimmed(), colour))
            graph->setChannelColor(channel, colour);
        else
            LogEvent(QStringLiteral("Graph channel ") + field(line, 0).trimmed() +
                     QStringLiteral(": colour not known -> ") + field(line, 2).trimmed());
        bool visible = true;
        const int count = graph->channelCount();
        // Entry count-1 belongs to the channel just added. When the list is shorter than the
        // channel count, the channel is shown.
        if (!VisibleGraphLines.isEmpty() && VisibleGraphLines.size() >= count) {
            const QString text = AppTools::LineValue(VisibleGraphLines.at(count - 1)).trimmed();
            // An unreadable entry must not leave this and the following channels without their buffer rows.
            if (!AppTools::ParseBooleanWord(text, visible)) {
                visible = true;
                LogEvent(
                    QStringLiteral("VisibleGraph entry %1 is no switch (%2): channel shown").arg(count - 1).arg(text));
            }
        }
        graph->setChannelVisible(channel, visible);
    }
    ClearGraph(); // held nothing since the clear above: only the new channels' buffers are made
}

bool TFormMain::ClearGraph(TClearMode Mode)
{
    // KeepHeldDatalog decides whether the clear may go on. On failure an ordinary clear changes
    // nothing and returns false, so callers must check the result.
    if (!KeepHeldDatalog(Mode == TClearMode::SaveEmpty)) {
        if (Mode != TClearMode::NewLayout) {
            LogEvent(QStringLiteral("The held datalog was not cleared: it is kept and its numbering goes on."));
            platform::prompts().showMessage(
                QStringLiteral("The held datalog could not be saved, so it was not cleared."));
            return false;
        }
        // The new profile's lines would not match these columns: they wait in memory for the shut-down.
        const int lines = HeldDatalog.LineCount();
        // The lines move out with their trailer, and HeldDatalog is replaced by a fresh one. The
        // HeldDatalog.Clear() below then cannot touch the copy set aside.
        LogState.SetAside.push_back({std::move(HeldDatalog), HeldDatalogTrailer()});
        HeldDatalog = THeldDatalog();
        const QString text = QStringLiteral("The held datalog (%1 lines) could not be saved. It is kept in memory "
                                            "and written to log/systemlog when the program closes.")
                                 .arg(lines);
        LogEvent(text);
        platform::prompts().showMessage(text);
    }
    for (int i = 0; i < graph->channelCount(); ++i)
        graph->clearPoints(i);
    for (int i = 0; i < 5; ++i) {
        for (int index : {TimeLabels[i], DateLabels[i]}) {
            Scope::Label label = graph->label(index);
            label.Visible = false;
            label.Name.clear();
            graph->setLabel(index, label);
        }
    }
    // One empty buffer per plotted channel, so GetLogCount is 0 and the next line is stored at
    // index 0.
    GraphValues = QVector<QVector<double>>(int(PlottedChannels.size()));
    // A channel whose position the set-up named is not named again with every line.
    GraphGapsNamed.fill(false, PlottedChannels.size());
    for (int p = 0; p < PlottedChannels.size(); ++p)
        GraphGapsNamed[p] = PlottedChannels.at(p).Position < 0;
    HeldDatalog.Clear();
    LogState.HeldTrailer.clear();
    // The next held datalog is another one: it does not overwrite the partial file this one wrote.
    LogState.LastPartialFile.clear();
    // The mouse zoom is dropped and X returns to 0..pageEnd, so the first page is the configured
    // one again.
    graph->zoomReset();
    graph->setAxisMax(Scope::XAxis, pageEnd(*this));
    graph->setAxisMin(Scope::XAxis, 0);
    graph->invalidate();
    LogEvent(QStringLiteral("Clear Graph execute"));
    GraphHoldsFileData = false;
    ClearFileData();
    // With no samples the bar is disabled again.
    UpdateGraphScroll();
    return true;
}

// ---- samples

int TFormMain::GetLogCount() const
{
    // All buffers are extended to the same index together, so the first one's size is the sample
    // count. Without plotted channels the count stays 0.
    return GraphValues.isEmpty() ? 0 : int(GraphValues.first().size());
}

void TFormMain::GraphAddLine(const QString &Line)
{
    const int n = GetLogCount();
    if (n < graph->configuredRange(Scope::XAxis).Max) {
        GraphStoreSample(Line, n);
        UpdateTimeLabels();
        return;
    }
    const QString end = generalNumber(graph->configuredRange(Scope::XAxis).Max);
    LogEvent(QStringLiteral("extend graph Datavalue->") + end + QStringLiteral("Value") + end);
    UpdateGraphScroll();
    GraphStoreSample(Line, n);
    // The view jumps to the new page only when the bar is at its end. A user looking at an older
    // page stays there.
    if (GraphScroll->value() == GraphScroll->maximum())
        UpdateTestData(GraphScroll->value());
    UpdateTimeLabels();
}

void TFormMain::GraphStoreSample(const QString &Line, int Index)
{
    if (Index < 0)
        return;
    // parsed owns the text that fields points into when the line has quotes. It must stay alive
    // for as long as fields is used.
    QStringList parsed;
    QList<QStringView> fields;
    SampleFields(Line, parsed, fields);
    GraphStoreFields(fields, Index);
    ShowSampleValues(Index);
}

void TFormMain::SampleFields(const QString &Line, QStringList &Parsed, QList<QStringView> &Fields)
{
    // Without quotes a field is the text between two ";", and no field needs a copy of its own.
    if (!Line.contains(QLatin1Char('"'))) {
        Parsed.clear();
        // The views point into Line itself, so the caller's string must outlive Fields.
        Fields = QStringView(Line).split(QLatin1Char(';'));
        return;
    }
    // Here the views point into Parsed, so Parsed must not be cleared or changed while Fields is
    // in use.
    Parsed = AppTools::ParseFields(Line);
    Fields.clear();
    for (const QString &field : std::as_const(Parsed))
        Fields << QStringView(field);
}

void TFormMain::GraphStoreFields(const QList<QStringView> &Fields, int Index)
{
    if (Index < 0)
        return;
    // A sample is drawn at once only when it lies within the configured page and on the zoom grid.
    // At Zoom 2, index 7 is stored but not drawn.
    const bool onView = Index <= graph->configuredRange(Scope::XAxis).Max && Index % Zoom == 0;
    for (int p = 0; p < PlottedChannels.size() && p < GraphValues.size(); ++p) {
        QVector<double> &values = GraphValues[p];
        const double v = scaleGraphValue(PlottedChannels.at(p), Fields);
        // value(p, true) means a channel without a flag is never named. Each flagged channel logs
        // its first gap only.
        if (std::isnan(v) && !GraphGapsNamed.value(p, true))
            NameGraphGap(p, Fields);
        // The usual case appends. An index past the end grows the buffer with 0.0 for the skipped
        // samples, and an existing index is overwritten.
        if (values.size() == Index) {
            values.append(v);
        } else {
            if (values.size() < Index + 1)
                values.resize(Index + 1);
            values[Index] = v;
        }
        if (onView)
            graph->addPoint(p, Index, v);
    }
    // The scope repaints once, after all channels have been updated.
    graph->invalidate();
}

bool TFormMain::ChannelFieldValue(QStringView Field, qint64 &Value)
{
    // Only values within signed 32 bits are accepted. For example, 4294967295 is refused and
    // becomes a gap. On failure Value is left untouched.
    bool ok = false;
    const qint64 wide = fieldInteger(Field, ok);
    if (!ok || wide < INT32_MIN || wide > INT32_MAX)
        return false;
    Value = wide;
    return true;
}

void TFormMain::NameGraphGap(int Channel, const QList<QStringView> &Fields)
{
    // Set before logging, so each channel's gap is reported once per clear. Fields 0 to 2 identify
    // the line in the message.
    GraphGapsNamed[Channel] = true;
    const TPlottedChannel &channel = PlottedChannels.at(Channel);
    LogEvent(QStringLiteral("Graph channel %1: line %2 (%3 %4) has no value in field %5: not drawn")
                 .arg(channel.Name, Fields.value(0).toString().trimmed(), Fields.value(1).toString().trimmed(),
                      Fields.value(2).toString().trimmed())
                 .arg(channel.Position));
}

void TFormMain::ShowSampleValues(int Index)
{
    // A channel whose buffer is shorter than Index keeps its current caption.
    for (int p = 0; p < PlottedChannels.size() && p < GraphValues.size(); ++p) {
        if (Index >= 0 && Index < GraphValues.at(p).size())
            showChannelValue(*this, p, GraphValues.at(p).at(Index));
    }
}

double TFormMain::SampleValue(const TPlottedChannel &Channel, const QList<QStringView> &Fields)
{
    return scaleGraphValue(Channel, Fields);
}

// The channel is built from the graph point line itself, so any line index works, plotted or not.
// An index past the list gives an empty line, whose position stays -1, and the result is NaN.
double TFormMain::ScaleGraphValue(int LineIndex, const QString &Line) const
{
    QStringList parsed;
    QList<QStringView> fields;
    SampleFields(Line, parsed, fields);
    return scaleGraphValue(plottedChannel(GraphPointLines.value(LineIndex), LineIndex), fields);
}

// ---- pages and scrolling

void TFormMain::UpdateGraphScroll()
{
    const int j = xAxisJump(*this);
    const int position = GraphScroll->value();
    const int maximum = GraphScroll->maximum();
    // For example, J=100, Zoom=1 and 250 samples give floor((250-1-10)/100) = 2. That allows
    // positions 0..2, each starting at Position x J x Zoom.
    const double pages = std::floor(((GetLogCount() - Zoom) - 0.1 * j) / (double(j) * Zoom));
    const int v = pages > 0 ? int(pages) : 0;
    if (v == 0) {
        GraphScroll->setPageStep(0);
        GraphScroll->setValue(0);
        GraphScroll->setMaximum(0);
        GraphScroll->setEnabled(false);
        return;
    }
    GraphScroll->setEnabled(true);
    GraphScroll->setMaximum(v);
    GraphScroll->setPageStep(1);
    // The bar follows the newest page when it was at its end, and it is clamped when the range
    // shrinks, for example after a zoom in.
    if (position == maximum || v < GraphScroll->value())
        GraphScroll->setValue(v);
}

void TFormMain::UpdateTestData(int Position)
{
    // For example, position 2 with J=100 and Zoom 1 shows samples 200..310. axisZoomOff drops any
    // mouse zoom on X, so the whole page is on view.
    const int b = xAxisJump(*this) * Zoom;
    const int s = Position * b;
    int e = s + int(std::floor(1.1 * b));
    graph->setAxisMin(Scope::XAxis, s);
    graph->setAxisMax(Scope::XAxis, e);
    graph->axisZoomOff(Scope::XAxis);
    for (int p = 0; p < graph->channelCount(); ++p)
        graph->clearPoints(p);
    // Points stop at the last stored sample, while the axis keeps the full page width.
    e = std::min(e, GetLogCount() - 1);
    QVector<double> xs, ys;
    for (int p = 0; p < graph->channelCount() && p < GraphValues.size(); ++p) {
        const QVector<double> &values = GraphValues.at(p);
        xs.clear();
        ys.clear();
        for (int i = s; i <= e && i < values.size(); i += Zoom) {
            xs << i;
            ys << values.at(i);
        }
        graph->addPoints(p, xs, ys);
    }
    graph->invalidate();
}

namespace {

// The samples from..to (every step-th) of the held values, as the graph's points.
void loadSamples(Scope &graph, const QVector<QVector<double>> &values, int from, int to, int step)
{
    // Each channel's points are replaced, not added to.
    QVector<double> xs, ys;
    for (int p = 0; p < graph.channelCount() && p < values.size(); ++p) {
        graph.clearPoints(p);
        xs.clear();
        ys.clear();
        for (int i = from; i <= to && i < values.at(p).size(); i += step) {
            xs << i;
            ys << values.at(p).at(i);
        }
        graph.addPoints(p, xs, ys);
    }
}

// The order matches the index a of TGraphView's ViewMin and ViewMax.
const Scope::Axis GraphAxes[] = {Scope::XAxis, Scope::YAxis0, Scope::YAxis1, Scope::YAxis2};

} // namespace

TFormMain::TGraphView TFormMain::ShowWholeGraph()
{
    // The page, the view of all four axes and the hold state are saved. The caller hands the
    // result to RestoreGraphView to get back to the same page.
    TGraphView view;
    const Scope::Range page = graph->configuredRange(Scope::XAxis);
    view.PageMin = page.Min;
    view.PageMax = page.Max;
    for (int a = 0; a < 4; ++a) {
        const Scope::Range r = graph->viewRange(GraphAxes[a]);
        view.ViewMin[a] = r.Min;
        view.ViewMax[a] = r.Max;
    }
    view.Held = graph->hold();
    graph->setHold(false);
    const int n = GetLogCount();
    if (n > 0) {
        graph->setAxisMin(Scope::XAxis, 0);
        // At least 1, so a single sample still gives an X range with Min below Max.
        graph->setAxisMax(Scope::XAxis, std::max(n - 1, 1));
        // Every sample is drawn here, whatever Zoom is, unlike the paged view.
        loadSamples(*graph, GraphValues, 0, n - 1, 1);
        UpdateTimeLabels();
    }
    for (Scope::Axis a : GraphAxes)
        graph->axisZoomOff(a);
    graph->invalidate();
    return view;
}

void TFormMain::RestoreGraphView(const TGraphView &View)
{
    const int n = GetLogCount();
    graph->setAxisMin(Scope::XAxis, View.PageMin);
    graph->setAxisMax(Scope::XAxis, View.PageMax);
    if (n > 0) {
        // The page's samples as paging and new lines put them there: every Zoom-th from the page's start.
        const int from = int(View.PageMin);
        loadSamples(*graph, GraphValues, from, std::min(int(View.PageMax), n - 1), std::max(Zoom, 1));
        UpdateTimeLabels();
    }
    // The view ranges are restored after the points, so a mouse zoom that was on view comes back.
    for (int a = 0; a < 4; ++a)
        graph->setViewRange(GraphAxes[a], {View.ViewMin[a], View.ViewMax[a]});
    graph->setHold(View.Held);
    graph->invalidate();
}

void TFormMain::UpdateTimeLabels()
{
    // During a drag the five labels stay hidden and the scroll labels speak for the page instead.
    if (ScrollTracking)
        return;
    const Scope::Range x = graph->configuredRange(Scope::XAxis);
    const int n = GetLogCount();
    for (int i = 0; i < 5; ++i) {
        // Labels sit at 10, 30, 50, 70 and 90 percent of the configured page; for 0..110 that is
        // 11, 33, 55, 77 and 99. A label shows only when a sample exists more than Zoom samples
        // beyond it.
        const int d = int(std::floor(x.Min + (x.Max - x.Min) * (0.2 * i + 0.1)));
        const bool shown = d < n - Zoom;
        Scope::Label time = graph->label(TimeLabels[i]);
        Scope::Label date = graph->label(DateLabels[i]);
        time.Visible = date.Visible = shown;
        if (shown) {
            time = {GraphSampleTime(d), true, Scope::YAxis2, double(d), TimeLabelY};
            date = {GraphSampleDate(d), true, Scope::YAxis2, double(d), DateLabelY};
        }
        graph->setLabel(TimeLabels[i], time);
        graph->setLabel(DateLabels[i], date);
    }
}

void TFormMain::GraphScrollScroll(TScrollCode ScrollCode, int ScrollPos)
{
    // On the first drag event the five page labels are hidden. After that, one time and date pair
    // shows the start sample of the page the bar points at.
    if (ScrollCode == ScrollTrack) {
        if (!ScrollTracking) {
            for (int i = 0; i < 5; ++i) {
                graph->setLabelVisible(TimeLabels[i], false);
                graph->setLabelVisible(DateLabels[i], false);
            }
            ScrollTracking = true;
        }
        // For example, position 3 with J=100 and Zoom 2 previews sample 600.
        const int k = ScrollPos * xAxisJump(*this) * Zoom;
        const Scope::Range x = graph->configuredRange(Scope::XAxis);
        const double at = std::floor((x.Max - x.Min) * 0.1) + x.Min;
        graph->setLabel(ScrollTimeLabel, {GraphSampleTime(k), true, Scope::YAxis2, at, TimeLabelY});
        graph->setLabel(ScrollDateLabel, {GraphSampleDate(k), true, Scope::YAxis2, at, DateLabelY});
        graph->invalidate();
    } else if (ScrollCode == ScrollEnd) {
        // The page is redrawn before ScrollTracking is cleared, and UpdateTimeLabels comes last,
        // because it does nothing while tracking.
        graph->setLabelVisible(ScrollTimeLabel, false);
        graph->setLabelVisible(ScrollDateLabel, false);
        UpdateTestData(ScrollPos);
        ScrollTracking = false;
        UpdateTimeLabels();
    }
}

// ---- zoom

void TFormMain::GraphZoomPlusButtonClick()
{
    // Zoom has no upper bound here. The minus button stops at 1, because Zoom divides the page
    // count and is the step of the zoom grid.
    ++Zoom;
    showZoom(*this);
}

void TFormMain::GraphZoomMinusButtonClick()
{
    if (Zoom > 1)
        --Zoom;
    showZoom(*this);
}

void TFormMain::graphZoomChanged()
{
    // YAxis2 carries the labels at fixed heights, so a mouse zoom on it is always undone.
    graph->axisZoomOff(Scope::YAxis2);
    UpdateZoomLabels();
}

void TFormMain::UpdateZoomLabels()
{
    // All labels are hidden, then five points across the view are taken. At each point the first
    // label past it and the label added after it are shown.
    const int count = graph->labelCount();
    for (int i = 0; i < count; ++i)
        graph->setLabelVisible(i, false);
    const Scope::Range x = graph->viewRange(Scope::XAxis);
    double range = 0, step = 0;
    if (x.Min < x.Max) {
        range = x.Max - x.Min;
        step = range > 10 ? range / 5 : 0;
    }
    // For example, a view of 0..100 gives step 20 and first 10, so the points are 10, 30, 50, 70
    // and 90. A view of 10 or less has step 0, and all five points coincide.
    const double first = std::floor(std::floor(range) / 10);
    for (int k = 0; k < 5; ++k) {
        const double from = x.Min + k * step + first;
        for (int i = 0; i < count; ++i) {
            if (graph->label(i).X > from) {
                graph->setLabelVisible(i, true);
                if (i + 1 < count)
                    graph->setLabelVisible(i + 1, true);
                break;
            }
        }
    }
    graph->invalidate();
}

// ---- popup menu

void TFormMain::zoomall1Click()
{
    // Undoes the mouse zoom and releases hold.
    graph->zoomReset();
    graph->setHold(false);
}

void TFormMain::Hold1Click()
{
    // The action has already toggled its own check mark.
    graph->setHold(Hold1->isChecked());
}

void TFormMain::Graphitems1Click()
{
    // The check mark is set from the toolbar's new state rather than from the click.
    graph->setToolbarVisible(!graph->toolbarVisible());
    Graphitems1->setChecked(graph->toolbarVisible());
}

void TFormMain::Cleargraph1Click()
{
    ClearGraph();
}

void TFormMain::graphContextPopup(const QPoint &GlobalPos)
{
    PopupMenu->popup(GlobalPos);
}

// ---- captions, cursor and bit channels

QString TFormMain::FormatChannelCaption(const QString &Caption, double Value) const
{
    // The locale's decimal separator is replaced, so a caption always uses ".".
    QString value = std::isnan(Value) ? QStringLiteral("--") : AppTools::FormatFixed(Value, 2);
    value.replace(platform::DecimalSeparator(), QLatin1Char('.'));
    const int at = Caption.indexOf(QLatin1String(":["));
    // An existing value is replaced: "Temp:[1.00]" with 12.345 becomes "Temp:[12.35]" if
    // FormatFixed rounds; otherwise ":[value]" is appended.
    if (at >= 0)
        return Caption.left(at + 2) + value + QLatin1Char(']');
    return Caption + QStringLiteral(":[") + value + QLatin1Char(']');
}

double TFormMain::ChannelValueAt(int Index, int ChannelIndex)
{
    // An index outside the drawn points returns -1, which the callers take as no value.
    if (Index < 0 || Index >= graph->pointCount(ChannelIndex))
        return -1;
    const double v = graph->pointY(ChannelIndex, Index);
    LogEvent(QStringLiteral("Get Y-value"));
    LogEvent(QStringLiteral("XPoint ") + QString::number(Index) + QStringLiteral(" YPoint ") +
             (std::isnan(v) ? QStringLiteral("--") : AppTools::FormatFixed(v, 2)));
    return v;
}

void TFormMain::ShowCursorValues(int X)
{
    for (int i = 0; i < graph->channelCount(); ++i) {
        if (!graph->channelVisible(i))
            continue;
        // The point on view at the cursor's sample: pages and zoom put sample X elsewhere than point X.
        int point = -1;
        if (graph->pointCount(i) > 0) {
            const double first = graph->pointX(i, 0);
            // For example, with the first point at X=200, Zoom 2 and the cursor at 206, the offset
            // is 3. At 207 the offset is 3.5, no drawn point matches, and the buffer gives the
            // value.
            const double offset = (X - first) / Zoom;
            if (offset >= 0 && offset == std::floor(offset))
                point = int(offset);
        }
        double v = -1;
        if (point >= 0 && point < graph->pointCount(i) && graph->pointX(i, point) == X)
            v = ChannelValueAt(point, i);
        else if (i < GraphValues.size() && X >= 0 && X < GraphValues.at(i).size())
            v = GraphValues.at(i).at(X); // between drawn points at a larger zoom
        // A -1 leaves that channel's caption as it was.
        if (v == -1)
            continue;
        showChannelValue(*this, i, v);
    }
}

void TFormMain::ShowGraphCursor(bool Shown)
{
    if (Shown) {
        // The cursor comes onto the page on view, so the readout starts there.
        const Scope::Range x = graph->viewRange(Scope::XAxis);
        if (graph->cursorX() < x.Min || graph->cursorX() > x.Max)
            graph->setCursorX(std::floor(x.Min + (x.Max - x.Min) / 2));
    }
    graph->setCursorVisible(Shown);
}

void TFormMain::graphCursorsPositionChange(int, double, double NewX)
{
    ShowCursorValues(int(NewX));
}

void TFormMain::graphOverChannel(int ChannelIndex)
{
    // Remembered for graphCustomMouseHitLabel, which the scope calls without a channel index.
    ChannelUnderMouse = ChannelIndex;
}

bool TFormMain::IsBitChannel(int ChannelIndex)
{
    if (ChannelIndex < 0 || ChannelIndex >= graph->channelCount())
        return false;
    // The value part of the caption is removed before the name is compared. ChannelNames index b
    // is then used as an index into GraphPointLines.
    const QString name = captionBase(graph->channelName(ChannelIndex), 18);
    for (int b = 0; b < ChannelNames.size(); ++b) {
        if (ChannelNames.at(b).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QString &line = GraphPointLines.value(b);
        // A channel counts as a bit channel when its type field is "100" and field 7 names its
        // bits. As a side effect, BitNames is set for FillBinaryView, and the first matching name
        // decides.
        if (field(line, 6).trimmed() == QLatin1String("100") && !field(line, 7).trimmed().isEmpty()) {
            BitNames = field(line, 7);
            return true;
        }
        return false;
    }
    return false;
}

void TFormMain::FillBinaryView(int Value)
{
    const QString bits = AppTools::IntToBinText(Value, 16);
    // One line per comma-separated bit name. Names after the sixteenth get no digit, and with
    // fewer names some bits are not shown.
    BinaryViewLines = BitNames.split(QLatin1Char(','));
    for (int i = 0; i < BinaryViewLines.size() && i < 16; ++i)
        BinaryViewLines[i] = bits.at(i) + QStringLiteral("   ") + BinaryViewLines.at(i);
    LogEvent(QStringLiteral("Binary value ") + bits);
}

void TFormMain::graphLegendChannelsItemClick(int ChannelIndex)
{
    const int n = graph->pointCount(ChannelIndex);
    // The legend uses the channel's last drawn point, and only once at least two are drawn.
    if (n > 1 && IsBitChannel(ChannelIndex)) {
        const double v = ChannelValueAt(n - 1, ChannelIndex);
        if (v != -1 && !std::isnan(v)) {
            FillBinaryView(int(v));
            ShowBinaryPopup();
        }
    }
}

void TFormMain::graphChannelsClick(int ChannelIndex, double, double ClickedY)
{
    if (!std::isnan(ClickedY) && IsBitChannel(ChannelIndex)) {
        // The clicked Y is taken as the value and truncated to an integer.
        FillBinaryView(int(ClickedY));
        ShowBinaryPopup();
    }
}

void TFormMain::graphCustomMouseHitLabel(double, double YValue, QString &AxisLabel)
{
    // For a channel that is not a bit channel, the label the scope made stays as it is.
    if (std::isnan(YValue))
        AxisLabel = QStringLiteral("--");
    else if (IsBitChannel(ChannelUnderMouse))
        AxisLabel = binaryText(YValue, QStringLiteral("  "));
}

// ---- channel settings into the profile

void TFormMain::SaveVisibleGraph()
{
    platform::IniFile profile(Splashscreen->CurrentInifilesPath.ProfileFile);
    for (int i = 0; i < graph->channelCount(); ++i) {
        // Keys "graph 0", "graph 1" and so on follow the scope's channel order. The first failed
        // write throws, and entries already written stay written.
        if (!profile.writeString(QStringLiteral("VisibleGraph"), QStringLiteral("graph ") + QString::number(i),
                                 graph->channelVisible(i) ? QStringLiteral("1") : QStringLiteral("0")))
            throw AppTools::FileError(QStringLiteral("The profile could not be written: ") + profile.lastError());
    }
}

void TFormMain::SaveGraphPoints()
{
    platform::IniFile profile(Splashscreen->CurrentInifilesPath.ProfileFile);
    // Line j is matched to the j-th key, so the section's keys must be in GraphPointLines' order.
    // A channel whose line has no key is skipped.
    const QStringList keys = profile.readSection(QStringLiteral("GraphPoints"));
    for (int p = 0; p < PlottedChannels.size() && p < graph->channelCount(); ++p) {
        const int j = PlottedChannels.at(p).Line;
        if (j >= keys.size())
            continue;
        QString line = GraphPointLines.at(j);
        // Colour, axis (back to counting from 1) and name are written into fields 2, 1 and 0 of
        // the profile line. Its other fields are kept.
        line = AppTools::SetRecordField(platform::VclColor::toText(graph->channelColor(p)), line, 2);
        line = AppTools::SetRecordField(QString::number(graph->channelAxis(p) + 1), line, 1);
        // For a caption "Temp:[12.34]" the removed 28 characters run past its end, so only "Temp"
        // is written.
        line = AppTools::SetRecordField(captionBase(graph->channelName(p), 28), line, 0);
        if (!profile.writeString(QStringLiteral("GraphPoints"), keys.at(j), line))
            throw AppTools::FileError(QStringLiteral("The profile could not be written: ") + profile.lastError());
    }
}
