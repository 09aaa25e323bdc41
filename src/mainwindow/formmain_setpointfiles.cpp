// Setpoint files: the setpoint CSV file of a device, the setpoint-file writer's command and the command line's
// production write.
#include "formmain.h"

#include "link/apptools.h"
#include "link/mdevice.h"
#include "link/modbuspanel.h"
#include "mainwindow/forms.h"
#include "mainwindow/loadsetpoints.h"
#include "platform/localeformat.h"
#include "platform/prompts.h"
#include "platform/stringgrid.h"
#include "platform/textfile.h"
#include "splashscreen.h"

#include <QListWidget>
#include <QPushButton>

namespace {

// Cells of a device grid row that collectHoldingRows reads: the name, the range from MinField to
// cell 7 taken as they stand, the data position, the type and the five user cells 10 to 14.
constexpr int NameField = 1, MinField = 3, PositionField = 8, TypeField = 9, FirstUserField = 10, LastUserField = 14;
// Columns of a saved row, in the order of SetpointHeader: 0 name, 1 formatted value, 2 raw value,
// 3 to 7 the copied grid cells, 8 type, 9 to 13 the user cells; Columns is the count, 14.
constexpr int FormattedColumn = 1, RawColumn = 2, TypeColumn = 8, Columns = 14;
// Datalog lines begin with line number, date and time; the results start after them.
constexpr int LineHeadFields = 3;

// Ends in ';' like every line lineOf builds, so the header and the rows end the same way.
const QString SetpointHeader =
    QStringLiteral("SetpointName;Formatted value;RawValue;Min;Max;Decimal;Offset;ModbusAdr;Enhed;User1;User2;User3;"
                   "User4;User5;");
// The filter of the open dialog in LoadSetpointsFromFile.
const QString SetpointFileFilter =
    QStringLiteral("zls;csv ( *.zls *.csv);;pls (*.pls);;txt (*.txt);;DAL (SD Card Datalog) (*.DAL);;"
                   "SDpls (SC Card Datalog profile) (*.SDpls)");

// A reader splits the file by the field rule: an empty field would read as a missing one.
QString filled(const QString &text)
{
    // Only an empty text is changed; a text of spaces passes as it stands.
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

// The joined fields get a closing ';', so a row of 14 columns ends after its last field just as
// the header does.
QString lineOf(const QStringList &fields)
{
    return AppTools::JoinFields(fields) + QLatin1Char(';');
}

// One grid row already laid out in the file's columns, together with where its value sits in the
// datalog line.
struct TCollectedRow
{
    QStringList Columns;
    // Used only while PositionRead is true; SaveSetpoints subtracts LineHeadFields to find the
    // result field, so position 7 gives field 4.
    int Position = LineHeadFields;
    bool PositionRead = true; // false: the data position is no whole number, so the row has no field of the line
    // The trimmed cell text, kept for the message shown when it does not read as a whole number.
    QString PositionText;
};

// Rows come from the requests whose field 1 is "3", taken from the device grid at the same index,
// in request order and then grid-row order.
QList<TCollectedRow> collectHoldingRows(const TMDevice &device)
{
    QList<TCollectedRow> rows;
    for (int k = 0; k < device.ReadRequests.size(); ++k) {
        // Requests with anything other than "3" in field 1 add no rows.
        if (AppTools::GetRecordField(device.ReadRequests.at(k), 1) != QLatin1String("3"))
            continue;
        // Grids are matched to requests by index, so a request without a grid, or with a null
        // grid, gives no rows.
        if (k >= int(device.Grids.size()) || !device.Grids.at(size_t(k)))
            continue;
        const platform::StringGrid &grid = *device.Grids.at(size_t(k));
        for (int r = 0; r < grid.rowCount(); ++r) {
            TCollectedRow row;
            // Fourteen empty strings, so every index below is in range; columns 1 and 2 stay empty
            // here and are set by SaveSetpoints.
            row.Columns = QStringList(Columns);
            row.Columns[0] = filled(grid.cell(NameField, r));
            // Grid cells 3 to 7 go to the same column numbers of the file row.
            for (int c = MinField; c <= 7; ++c)
                row.Columns[c] = filled(grid.cell(c, r));
            row.Columns[TypeColumn] = filled(grid.cell(TypeField, r));
            for (int f = FirstUserField; f <= LastUserField; ++f)
                row.Columns[TypeColumn + 1 + f - FirstUserField] = filled(grid.cell(f, r));
            row.PositionText = grid.cell(PositionField, r).trimmed();
            // ReadWhole's result alone decides PositionRead; Position is read later only when it
            // is true.
            row.PositionRead = AppTools::ReadWhole(row.PositionText, row.Position);
            rows.append(row);
        }
    }
    return rows;
}

} // namespace

// Saves only after BusActionAgreed agrees; PopupDevice holds the text of the top-level tree node
// last right-clicked.
void TFormMain::Savesetpoints1Click()
{
    if (BusActionAgreed(QStringLiteral("Save setpoints")))
        SaveSetpoints(PopupDevice);
}

// The whole file is built in memory and the file name is asked for only after every row has been
// formatted, so a failing row returns false before any dialog opens or anything is written; true
// only once the file is written.
bool TFormMain::SaveSetpoints(const QString &DeviceName)
{
    // The values of the last complete poll cycle, as the datalog line has them: the answers a device holds may be
    // older, or belong to requests of its own that are not in the line.
    const QString results = UpdateTimerCallBackEvents.ModbusData;
    // No poll data yet, so no value can be taken: the message of showComportMessage(1) is shown
    // and nothing is saved.
    if (results.isEmpty()) {
        showComportMessage(1);
        return false;
    }
    // Logging stops before the dialogs below and is not restarted here.
    StopLog(TrafficButton);
    if (!ModbusPanel)
        return false;
    const TMDevice *device = nullptr;
    // The loop does not break, so with two devices of the same name the last one is used.
    for (int d = 0; d < ModbusPanel->Devices().Count(); ++d) {
        const TMDevice *candidate = ModbusPanel->Devices().GetItem(d);
        if (candidate->Name == DeviceName)
            device = candidate;
    }
    if (!device)
        return false;

    // A row the last cycle gave no value for is saved without one (a blank raw value, which the writer skips):
    // a 0 or another row's value would be written into the unit as if it had sent it.
    QList<TCollectedRow> rows = collectHoldingRows(*device);
    QStringList without, withoutNames;
    QList<bool> hasValue;
    for (TCollectedRow &row : rows) {
        // Position 5 gives field 2, the third result after line number, date and time; a position
        // below 3 gives a negative field and so no value.
        const int field = row.Position - LineHeadFields;
        const QString raw =
            row.PositionRead && field >= 0 ? AppTools::GetRecordField(results, field).trimmed() : QString();
        int whole = 0;
        // Only a whole number counts as a value; a blank or non-numeric field leaves the row
        // without one.
        const bool valued = AppTools::ReadWhole(raw, whole);
        hasValue << valued;
        row.Columns[RawColumn] = valued ? raw : QStringLiteral(" ");
        // A name column under 2 characters, such as the single space filled() gives an empty name,
        // is not reported here and gets no line in the writing loop either.
        if (valued || row.Columns.at(0).size() < 2)
            continue;
        const QString name = row.Columns.at(0).trimmed();
        withoutNames << name;
        without << (row.PositionRead
                        ? QStringLiteral("%1 (the datalog line has no value at data position %2)")
                              .arg(name)
                              .arg(row.Position)
                        : QStringLiteral("%1 (data position \"%2\" is no whole number)").arg(name, row.PositionText));
    }
    // One message lists every row lacking a value; the save then goes on.
    if (!without.isEmpty())
        platform::prompts().showMessage(
            QStringLiteral(
                "The last poll cycle has no value for %1 setpoint(s) of %2; the file holds none for them: %3")
                .arg(without.size())
                .arg(DeviceName, without.join(QStringLiteral(", "))));

    // LogClock gives the time when it is set, the system clock otherwise.
    const QDateTime now = LogClock ? LogClock() : QDateTime::currentDateTime();
    QStringList lines;
    // Three heading lines come before the column header; DigitsOnly drops the separators of the
    // locale's short date.
    lines << lineOf({QStringLiteral("Created at : ") + AppTools::DigitsOnly(platform::ShortDateText(now.date()))})
          << lineOf({QStringLiteral("Device name : ") + DeviceName})
          << lineOf({QStringLiteral("Profile : ") + ProfilePath}) << SetpointHeader;
    for (int k = 0; k < rows.size(); ++k) {
        TCollectedRow &row = rows[k];
        // The same name rule as above: a name of under 2 characters gives no line.
        if (row.Columns.at(0).size() < 2)
            continue;
        if (!hasValue.at(k)) {
            // Twenty spaces fill the formatted column; RawColumn already holds a single space for
            // this row.
            row.Columns[FormattedColumn] = QString(20, QLatin1Char(' '));
            lines << lineOf(row.Columns);
            continue;
        }
        try {
            // The joined row and its raw value give the shown text, which is then formatted by the
            // row's type column using the unit lists.
            const QString shown = AppTools::RawToDisplayText(AppTools::JoinFields(row.Columns), row.Columns[RawColumn]);
            const QString formatted = AppTools::FormatValueByType(shown, row.Columns[TypeColumn], DataUnits, UserUnits);
            const QString blanks(10, QLatin1Char(' '));
            // Ten spaces pad each side of the formatted value.
            row.Columns[FormattedColumn] = blanks + formatted + blanks;
        } catch (const std::exception &e) {
            const QString message = QStringLiteral("The setpoints of %1 were not saved: setpoint \"%2\": %3")
                                        .arg(DeviceName, row.Columns.at(0), QString::fromUtf8(e.what()));
            LogEvent(message);
            platform::prompts().showMessage(message);
            return false;
        }
        lines << lineOf(row.Columns);
    }

    QString fileName;
    // A cancelled dialog or an empty name returns false, and the built lines are dropped.
    if (!platform::prompts().saveFileName(FileDialogText.DialogSaveDatalogFile,
                                          CurrentDataRoot() + QStringLiteral("setpoint"), QStringLiteral("csv (*.csv)"),
                                          fileName, false) ||
        fileName.isEmpty())
        return false;
    // The extension is added only when ".csv" appears nowhere in the name, so "a.csv.bak" stays as
    // typed.
    if (!fileName.contains(QLatin1String(".csv")))
        fileName += QStringLiteral(".csv");
    QString error;
    // When writing fails, the writer's error text is shown and false returned.
    if (!platform::writeTextLines(fileName, lines, &error)) {
        platform::prompts().showMessage(
            QStringLiteral("The setpoint file \"%1\" could not be written: %2").arg(fileName, error));
        return false;
    }
    // Rows saved without a value are logged by name together with the file.
    if (!withoutNames.isEmpty())
        LogEvent(QStringLiteral("Setpointfile %1 holds no value for: %2")
                     .arg(fileName, withoutNames.join(QStringLiteral(", "))));
    LogEvent(QStringLiteral("Saved Setpointfile ") + fileName);
    return true;
}

void TFormMain::Loadsetpointfromfile1Click()
{
    if (BusActionAgreed(QStringLiteral("Load setpoint from file")))
        LoadSetpointsFromFile();
}

// Nothing happens without the LoadSetpoints form.
void TFormMain::LoadSetpointsFromFile()
{
    if (!LoadSetpoints)
        return;
    QString path;
    if (!platform::prompts().openFileName(FileDialogText.DialogOpenProfileCaption,
                                          CurrentDataRoot() + QStringLiteral("setpoint/"), SetpointFileFilter, path) ||
        path.isEmpty()) {
        // A cancelled or empty choice leaves ErrorCount at 9999 on the load form.
        LoadSetpoints->ErrorCount = 9999;
        return;
    }
    // Only a file the form loads opens it modally, with the previous results cleared; otherwise
    // the message of showComportMessage(0) is shown.
    if (LoadSetpoints->LoadSetpointFile(path)) {
        LogEvent(QStringLiteral("Load Setpointfile ") + path);
        LoadSetpoints->ResultList->clear();
        LoadSetpoints->RunModal();
    } else {
        showComportMessage(0);
    }
}

// Runs only with a setpoint file in SystemParameters; the file, VNUM, FWMIN and FWMAX are logged
// before LoadSetpoints is checked.
void TFormMain::ProductionWrite()
{
    if (SystemParameters.SetpointFile.isEmpty())
        return;
    LogEvent(QStringLiteral("Setpoint file ") + SystemParameters.SetpointFile + QStringLiteral(" VNUM ") +
             SystemParameters.VNUM + QStringLiteral(" FWMIN ") + SystemParameters.FWMIN + QStringLiteral(" FWMAX ") +
             SystemParameters.FWMAX);
    if (!LoadSetpoints)
        return;
    // Logging has to start first; when StartLog fails nothing is loaded.
    if (!StartLog(TBusAction{QStringLiteral("Production write")}, false, true))
        return;
    // Production mode is 1 for the load and the modal run and goes back to 0 afterwards whether
    // the file loaded or not; logging then stops.
    LoadSetpoints->SetProductionMode(1);
    if (LoadSetpoints->LoadSetpointFile(SystemParameters.SetpointFile)) {
        LoadSetpoints->ResultList->clear();
        LoadSetpoints->RunModal();
    }
    LoadSetpoints->SetProductionMode(0);
    StopLog(TrafficButton);
}
