// The commissioning tool's refresh tick, which shows the page shown from the newest datalog line, and the watch
// that tells on the tool's own window whether the unit answers.
#include "betriebnametool.h"

#include "link/apptools.h"
#include "link/mdevice.h"
#include "link/modbuspanel.h"
#include "tools/toolhost.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

// ---- refresh

QString TBetriebnametool::newestLine() const
{
    if (DatalogLines.isEmpty())
        throw TRefreshStop();
    return DatalogLines.last();
}

const QStringList *TBetriebnametool::rowsOfPage(const QWidget *Page) const
{
    if (Page == Einregulerung)
        return &File.einregulerung;
    if (Page == Raumkonfiguration || Page == Heizmodulkonfiguration)
        return &File.raumkonfiguration;
    if (Page == Sensorkonfiguration)
        return &File.sensorkonfiguration;
    return nullptr;
}

QString TBetriebnametool::sectionOf(const QStringList &Rows) const
{
    if (&Rows == &File.einregulerung)
        return QStringLiteral("einregulerung");
    if (&Rows == &File.raumkonfiguration)
        return QStringLiteral("raumkonfiguration");
    return QStringLiteral("sensorkonfiguration");
}

QString TBetriebnametool::rowFaultText(Commissioning::TRowFault Fault, const QString &Row) const
{
    const QString field = AppTools::GetRecordField(Row, Commissioning::RowDatalogField).trimmed();
    switch (Fault) {
    case Commissioning::TRowFault::NoField:
        return Text("MsgRowNoField", QStringLiteral("its datalog field \"%1\" is not a number")).arg(field);
    case Commissioning::TRowFault::PastLine:
        return Text("MsgRowPastLine", QStringLiteral("the datalog line has no field %1")).arg(field);
    case Commissioning::TRowFault::NotANumber:
        return Text("MsgRowNotANumber", QStringLiteral("datalog field %1 holds no number")).arg(field);
    default:
        return Text("MsgRowBad", QStringLiteral("its offset or decimals are not numbers"));
    }
}

void TBetriebnametool::convertPageValues()
{
    const QStringList *rows = rowsOfPage(Steppage->currentWidget());
    if (!rows || !Host || DatalogLines.isEmpty()) {
        PageValues.clear();
        return;
    }
    QStringList values;
    const QStringList rowTexts = Commissioning::RowTexts(*rows);
    const QString line = DatalogLines.last();
    try {
        Host->ConvertRowValues(line, values, rowTexts);
    } catch (...) {
        PageValues.clear();
        throw;
    }
    // The conversion reads a field the line lacks, or one that is no number, as 0: such a row shows "--", and the
    // event log names it once.
    for (int i = 0; i < rowTexts.size() && i < values.size(); ++i) {
        const Commissioning::TRowFault fault = values.at(i).isEmpty()
                                                   ? Commissioning::TRowFault::BadRow
                                                   : Commissioning::RowFieldFault(rowTexts.at(i), m_newestFields, line);
        if (fault == Commissioning::TRowFault::None)
            continue;
        values[i] = QStringLiteral("--");
        const QString section = sectionOf(*rows);
        logOnce(section + QLatin1Char('/') + AppTools::LineKey(rows->at(i)),
                Text("MsgBadRow", QStringLiteral("Commissioning file, [%1] row \"%2\" (position %3): %4; its value is "
                                                 "shown as \"--\"."))
                    .arg(section, AppTools::LineKey(rows->at(i)))
                    .arg(i)
                    .arg(rowFaultText(fault, rowTexts.at(i))));
    }
    PageValues = values;
}

void TBetriebnametool::logOnce(const QString &Key, const QString &Text) const
{
    if (m_refreshFailures.contains(Key) || !Host)
        return;
    m_refreshFailures.insert(Key);
    Host->LogEvent(Text);
}

void TBetriebnametool::refreshPage()
{
    if (!Host)
        return;
    // Panels are freed only while no action runs: a rename, a combo write or a value entry pumps events, and its
    // panel must outlive its handler.
    const bool mayRebuild = !Run.actionRunning();
    // The names follow the unit's lines: a setpoint file or the unit's panel may rename a room during the run.
    ReadRoomNames();
    QWidget *page = Steppage->currentWidget();
    if (page == Einregulerung) {
        convertPageValues();
        RefreshBalancingPage();
        HbdePanelReady = 0;
    } else if (page == Raumkonfiguration) {
        if (HbdePanelReady == 0) {
            SetupHbdePanel();
            HbdePanelReady = 1;
        }
        convertPageValues();
        RefreshRoomPanels();
        RefreshHbdePanel();
        if (mayRebuild)
            RebuildRoomPanels();
    } else if (page == Heizmodulkonfiguration) {
        convertPageValues();
        RefreshHeatingPage();
        HbdePanelReady = 0;
    } else if (page == Sensorkonfiguration) {
        convertPageValues();
        RefreshSensorPanels();
        if (mayRebuild)
            RebuildSensorPanels();
        HbdePanelReady = 0;
    }
}

void TBetriebnametool::UpdateValuesTimer()
{
    // A closed window shows nothing.
    if (!Run.active())
        return;
    // A value that is not there yet, or not a number, ends this tick's work silently; the next tick tries again.
    // Anything else is a fault the event log must show, once, not at every tick.
    QString failure;
    try {
        if (OnRefresh)
            OnRefresh();
        refreshPage();
    } catch (const TRefreshStop &) {
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (failure.isEmpty() || m_refreshFailures.contains(failure))
        return;
    m_refreshFailures.insert(failure);
    if (Host)
        Host->LogEvent(QStringLiteral("Commissioning tool, refresh of the page shown: ") + failure);
}

// ---- whether the unit answers

bool TBetriebnametool::UnitSilent() const
{
    const TModbusPanel *link = Host ? Host->Link() : nullptr;
    if (!link || !Host->Logging())
        return false;
    if (!Host->SilentDevices().isEmpty())
        return true;
    const int limit = std::max(1, AppTools::WholeOr(link->CommPort().TimesBeforeNoCommError, 1));
    const TMDeviceList &devices = link->Devices();
    for (int d = 0; d < devices.Count(); ++d) {
        if (devices.GetItem(d)->ErrorCount >= limit)
            return true;
    }
    return false;
}

void TBetriebnametool::showUnitState(bool Silent)
{
    if (Silent == m_silentShown)
        return;
    m_silentShown = Silent;
    LabUnitState->setText(Text("MsgUnitSilent", QStringLiteral("The unit does not answer: values are not updated "
                                                               "and writes cannot be confirmed.")));
    LabUnitState->setVisible(Silent);
    placeUnitState();
    if (Run.active())
        memo(Silent ? Text("MsgUnitSilentMemo", QStringLiteral("The unit does not answer."))
                    : Text("MsgUnitAnswers", QStringLiteral("The unit answers again.")));
}

void TBetriebnametool::placeUnitState()
{
    if (!LabUnitState->isVisibleTo(this))
        return;
    // Right-aligned in what the page's area shows beside the tab; where the whole line does not fit, it wraps.
    const QWidget *view = PageScroll->viewport();
    const QRect area(view->mapTo(ActionArea, QPoint()), view->size());
    const QTabBar *tabs = Steppage->tabBar();
    const int tabsEnd = tabs->mapTo(ActionArea, QPoint(tabs->width(), 0)).x() + 4;
    const int room = std::max(area.right() + 1 - std::max(area.left(), tabsEnd), 1);
    LabUnitState->setWordWrap(false);
    const QSize whole = LabUnitState->sizeHint();
    const bool wrap = whole.width() > room;
    LabUnitState->setWordWrap(wrap);
    const int width = wrap ? room : whole.width();
    const int height = wrap ? LabUnitState->heightForWidth(width) : whole.height();
    LabUnitState->setGeometry(area.right() + 1 - width, area.top(), width, height);
    LabUnitState->raise();
}

void TBetriebnametool::UnitWatchTimer()
{
    if (!Run.active())
        return;
    showUnitState(UnitSilent());
}
