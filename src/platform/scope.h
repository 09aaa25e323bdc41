#pragma once
// The live scope of the main window's graph page, on QCustomPlot: channels on one of three left Y axes over a
// sample-number X axis, text labels placed in axis coordinates, one vertical cursor, a legend, hold, mouse zoom and
// a toolbar. The widget holds only what it is given to show; it never redraws per point but on its refresh timer.

#include <QColor>
#include <QPoint>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

class QCustomPlot;
class QCPAxis;
class QCPGraph;
class QCPItemText;
class QCPItemStraightLine;
class QCPLayer;
class QMouseEvent;
class QTimer;
class QToolBar;

namespace platform {

// Colours as the profile files write them: a VCL name such as "clRed", or a number (decimal, or "$" + hex, in the
// 0x00BBGGRR order).
namespace VclColor {
// False when Text is neither a known name nor a number; Color is then left alone.
bool fromText(const QString &Text, QColor &Color);
// The name when the colour has one, else its number in decimal.
QString toText(const QColor &Color);
} // namespace VclColor

class Scope : public QWidget
{
    Q_OBJECT
public:
    // The X axis, then the Y axes 0 (main), 1 and 2; a channel's axis index is one of the Y axes. Any int is an
    // Axis (an index from a profile may be none of these), so the methods can refuse one that names no axis.
    enum Axis : int
    {
        XAxis = -1,
        YAxis0 = 0,
        YAxis1 = 1,
        YAxis2 = 2
    };
    struct Range
    {
        double Min = 0;
        double Max = 0;
    };
    struct Label
    {
        QString Name;
        bool Visible = false;
        int AxisIndex = 0; // Y axis the label's Y stands on
        double X = 0, Y = 0;
    };

    explicit Scope(QWidget *parent = nullptr);
    ~Scope() override;

    // ---- channels
    int addChannel();
    void clearChannels();
    int channelCount() const;
    void setChannelName(int Index, const QString &Name);
    QString channelName(int Index) const;
    void setChannelColor(int Index, const QColor &Color);
    QColor channelColor(int Index) const;
    // An index outside 0..2 is taken as 0.
    void setChannelAxis(int Index, int AxisIndex);
    int channelAxis(int Index) const;
    void setChannelVisible(int Index, bool Visible);
    bool channelVisible(int Index) const;

    // ---- points of a channel, in the order they were added
    void addPoint(int Index, double X, double Y);
    // X counts on from the channel's last point (0 for the first).
    void addPoint(int Index, double Y);
    // Many points at once: one update of the plot's data instead of one per point.
    void addPoints(int Index, const QVector<double> &X, const QVector<double> &Y);
    void clearPoints(int Index);
    int pointCount(int Index) const;
    double pointX(int Index, int Point) const;
    double pointY(int Index, int Point) const;

    // ---- axes: the configured range, and the range on view (the same until a zoom)
    void setAxisMin(Axis A, double Value);
    void setAxisMax(Axis A, double Value);
    Range configuredRange(Axis A) const;
    Range viewRange(Axis A) const;
    void setXMaxAutoScale(bool On);
    bool xMaxAutoScale() const;
    // Back to the configured range for this axis alone; raises no zoomChanged.
    void axisZoomOff(Axis A);
    // Every axis back to its configured range; raises zoomChanged.
    void zoomReset();
    // Puts a view range back as it was (a zoom saved with viewRange); raises no zoomChanged.
    void setViewRange(Axis A, const Range &View);

    // ---- display
    // While held the display stays frozen; points and captions go on changing underneath.
    void setHold(bool On);
    bool hold() const;
    void setToolbarVisible(bool Visible);
    bool toolbarVisible() const;
    // Marks the plot for its next refresh tick.
    void invalidate();
    // Redraws at once (the refresh timer does this on its own while something changed and not held).
    void redrawNow();
    int refreshInterval() const;
    // Renders at the present size and saves a JPEG file; false when it cannot be written.
    bool saveJpeg(const QString &FileName, QString *Error = nullptr);

    // ---- text labels, in their order of creation
    int addLabel();
    // Removes the labels from index From on; the ones before it keep their indexes.
    void clearLabels(int From = 0);
    int labelCount() const;
    Label label(int Index) const;
    void setLabel(int Index, const Label &Value);
    void setLabelVisible(int Index, bool Visible);

    // ---- the cursor
    void setCursorVisible(bool Visible);
    bool cursorVisible() const;
    // Raises cursorPositionChanged when the position changes.
    void setCursorX(double X);
    double cursorX() const;

    // Asked for the text shown at the mouse over the plot (X and Y in the channel's axis); the text comes preset.
    std::function<void(double X, double Y, QString &Text)> CustomMouseHitLabel;

    // For tests and the benchmark.
    QCustomPlot *plot() const { return m_plot; }
    int channelAt(const QPoint &Pos) const;

signals:
    void cursorPositionChanged(int Index, double OldX, double NewX);
    void channelClicked(int Index, double X, double Y);
    void legendItemClicked(int Index);
    void overChannel(int Index);
    void zoomChanged();
    void contextMenuRequested(const QPoint &GlobalPos);
    // The user changed a channel's visibility, colour or axis from the legend.
    void channelSettingsChanged(int Index);

private:
    struct ChannelData;
    QCPAxis *axis(Axis A) const;
    // The channel at Index; null outside the list.
    ChannelData *channel(int Index) const;
    void refreshTick();
    void showChannelMenu(int Index, const QPoint &GlobalPos);
    void syncChannel(ChannelData *C);
    void setViewQuietly(Axis A, double Min, double Max);
    void queueZoomChanged();
    int legendChannelAt(const QPoint &Pos) const;
    int channelHit(const QPoint &Pos, double *X, double *Y) const;
    bool nearCursor(const QPoint &Pos) const;
    void applyLabel(int Index);
    void alignLabelsAtEdges();
    void applyChannelLook(int Index);
    // Mouse handling around the plot's own; true when the event is taken and the plot must not see it.
    bool plotMousePress(QMouseEvent *Event);
    bool plotMouseMove(QMouseEvent *Event);
    bool plotMouseRelease(QMouseEvent *Event);
    void plotMouseReleased(QMouseEvent *Event);

    QCustomPlot *m_plot = nullptr;
    QToolBar *m_toolbar = nullptr;
    QTimer *m_refresh = nullptr;
    QVector<ChannelData *> m_channels;
    QVector<QCPItemText *> m_labels;
    QVector<Label> m_labelData;
    QCPItemStraightLine *m_cursor = nullptr;
    double m_cursorX = 0;
    Range m_configured[4];
    bool m_xMaxAutoScale = true;
    bool m_hold = false;
    bool m_dirty = false;
    bool m_draggingCursor = false;
    bool m_zoomPending = false;
    int m_quietRange = 0;
    int m_overChannel = -1;
    QPoint m_pressPos;
    QCPLayer *m_marks = nullptr;
};

} // namespace platform
