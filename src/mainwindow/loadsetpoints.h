#pragma once
// The setpoint-file writer: loads a setpoint CSV file, shows its setpoints with a tick box each and writes the
// raw values of the ticked rows into the controller one by one through the confirmed write; a row is written when
// the unit then holds its value. Each row's outcome is shown as a coloured line, counted and saved in a result
// file in log/systemlog. In production mode it writes every row on its own two seconds after the load and closes.

#include <QDateTime>
#include <QDialog>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class QPainter;
class QProgressBar;
class QPushButton;
class QStyleOptionViewItem;

namespace platform {
class StringGrid;
class Timer;
} // namespace platform

class TLoadSetpoints : public QDialog
{
    Q_OBJECT
public:
    explicit TLoadSetpoints(QWidget *parent = nullptr);
    ~TLoadSetpoints() override;

    quint8 ProductionMode = 0; // 1: no grid buttons, writes on its own and closes
    quint8 AutoClose = 0;      // 1: write on the production timer and close once
    QStringList FileRows;      // setpoint lines of the loaded file, its four header lines removed
    QStringList DisplayTexts;  // shown value of each file row (outside production mode)
    QStringList Headings;      // field 0 and field 2 of the header line, and "Enabled"
    QStringList WriteValues;   // per ticked row: register text and raw value text, as one record
    QStringList WriteNames;    // per ticked row: name and formatted value, as one record
    int WriteRow = 0;
    int ErrorCount = 0; // failed writes of the last run; 9999 when the main window's file dialog was cancelled
    QStringList ResultLines;
    QString LoadedFile;
    int DesignHeight = 0, DesignWidth = 0;
    // The result file of the last run; empty when that run saved none.
    QString ResultFile;
    // The moment the result file is named after; empty: the system clock. Tests set it.
    std::function<QDateTime()> Clock;
    // Shows the window modally when set, instead of exec(); tests that must not block use it.
    std::function<void()> ShowModalHook;

    // ---- controls
    QWidget *MainPanel = nullptr;
    platform::StringGrid *setpointgrid = nullptr;
    QWidget *ButPanel = nullptr;
    QPushButton *ButcheckAll = nullptr;
    QPushButton *ButClearAll = nullptr;
    QPushButton *ButWriteSetpoints = nullptr;
    QPushButton *ButCancel = nullptr;
    QWidget *showpanel = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *progresslabel = nullptr;
    QListWidget *ResultList = nullptr;
    platform::Timer *Timerproduction = nullptr;

    // True when Path is a setpoint file; callers show the window only then. A file that cannot be read is told
    // and gives false.
    bool LoadSetpointFile(const QString &Path);
    void SetProductionMode(quint8 Mode);
    void SetAutoClose(quint8 Value);
    void StartProductionTimer();
    // Shows the window modally (ShowModalHook when set).
    // Opener: the tool whose own action shows the writer; its start of logging is then that tool's own.
    void RunModal(const QWidget *Opener = nullptr);
    // A run of writes is under way: the window cannot be closed meanwhile.
    bool Running() const { return m_running; }

    // ---- handlers
    void FormCreate();
    void FormShow();
    void FormResize();
    void ButWriteSetpointsClick();
    void ButcheckAllClick();
    void ButClearAllClick();
    void ButCancelClick();
    // Pos in the grid's viewport coordinates.
    void setpointgridClick(const QPoint &Pos);
    void setpointgridDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                              const QStyleOptionViewItem &Option);
    void ResultListClick();
    void TimerproductionTimer();

    // ---- inner operations
    void ReadMode();
    void ShowResultList(bool Show);
    void PlaceResultList();
    void SetColumnWidths();
    void CheckAllRows(int Tick);
    // False when the user cancelled it (a long file shows its progress).
    bool FormatRows();
    void BuildWriteLists();
    void WriteSetpoints(bool ShowDone);
    // In the grid's viewport coordinates; for column 2 the tick box.
    QRect CellCheckBoxRect(int ACol, int ARow) const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void reject() override;

private:
    const QWidget *m_opener = nullptr;
    void buildControls();
    void logEvent(const QString &Line) const;
    // Production mode's look: grid buttons hidden, result view, fixed border; off shows the buttons again.
    void applyProductionLook(bool On);
    void centreOnScreen();
    void addResultLine(const QString &Text, const QColor &Colour);
    QString saveResultFile();
    bool m_clickBusy = false;
    bool m_running = false;
};

extern TLoadSetpoints *LoadSetpoints;
