#pragma once
// The modal dialog in which one setpoint of a controller is changed: the entered value is scaled to raw units,
// checked against the row's range and placed in the link's write slot.

#include "link/modbuspanel.h"
#include "link/unitputback.h"

#include <QDialog>
#include <QRect>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ValueEntry {

// Decimals, offset and limits of a listed setpoint row, read the way the dialog reads them.
struct TEntryRow
{
    int Decimals = 0;
    int Offset = 0;
    QString Minimum; // shown minimum (field 3, trimmed)
    QString Maximum; // shown maximum (field 4, trimmed)
    QString TypeCode;
};
TEntryRow ReadEntryRow(const QStringList &fields);

struct TRangeResult
{
    bool InRange = false;
    qint64 Compared = 0;
    double MinRaw = 0;
    double MaxRaw = 0;
    QStringList Log;
};
// p in raw units before the offset, against the shown limits scaled back the same way (both ends included).
TRangeResult CheckRange(const TEntryRow &row, int p);

// The two characters of a text row as their number: low byte first for type 102, high byte first for 103.
int CharsToValue(const QString &text, bool highByteFirst);
// The opposite, for showing a text row's value (a character of code 0 is left out).
QString ValueToChars(int value, bool highByteFirst);

struct TSendResult
{
    int Code = 0;          // ParseReal's code, 0 when the text was a number
    bool Accepted = false; // in range and a 16-bit register value
    double Value = 0;
    int WriteValue = 0; // raw units less the offset
    QStringList Log;
};
// The whole entry rule: characters for text rows, parsing, scaling, range check.
TSendResult EvaluateEntry(const TEntryRow &row, const QString &text);

using TWriteOutcome = TModbusPanel::TSlotWriteOutcome;
// Places value in the slot for the selected device's own write request and waits for the link.
TWriteOutcome QueueWrite(TModbusPanel &panel, int address, int value);

struct TEntryWrite
{
    TWriteOutcome Outcome = TWriteOutcome::NoWriteRequest; // the slot's
    UnitPutBack::TResult Count;                            // the write as the unit then holds it
    bool Done() const { return Outcome == TWriteOutcome::Written && Count.Done(); }
};
// QueueWrite's write, done only once the unit then holds the value: read back from the cycle's answer where a
// request polls the register, else through the read slot.
TEntryWrite WriteHeld(TModbusPanel &panel, int address, int value);

} // namespace ValueEntry

class TBitGrid;

class TInputDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TInputDialog(QWidget *parent = nullptr);
    ~TInputDialog() override;

    QString RecordText;
    QString ValueText;
    quint8 SelectAll = 0;
    QStringList RecordFields;
    QStringList BitNames;
    QString MessageWrongValue;

    QLabel *LabValue = nullptr;
    QLineEdit *EValue = nullptr;
    QLabel *LabMin = nullptr;
    QLineEdit *EMin = nullptr;
    QLabel *LabMax = nullptr;
    QLineEdit *EMax = nullptr;
    QLabel *LabId = nullptr;
    QLineEdit *EId = nullptr;
    QLabel *LabAdress = nullptr;
    QLineEdit *EAdress = nullptr;
    QPushButton *ButSend = nullptr;
    QPushButton *ButCancel = nullptr;
    QPushButton *ButRawvalue = nullptr;
    TBitGrid *binaryvaluegrid = nullptr;

    void FormShow();
    void FormKeyDown(int key);
    void ButSendClick();
    void ButCancelClick();
    void ButRawvalueClick();
    void SendValue();
    bool CheckRange(int P);
    void QueueWrite();

    void SetBitNames(const QString &Names);
    void ShowBits(int V);
    int BitsToValue() const;
    // Toggles the bit box of column col as a click into it would; false when the bit has no name.
    bool ToggleBit(int col);
    // Text of a bit grid cell: row 0 the names, row 1 "0"/"1"; column 0 is bit 15.
    QString BitCell(int ACol, int ARow) const;
    // The check box of a bit grid cell, in the grid's coordinates.
    QRect CellCheckBoxRect(int ACol, int ARow) const;

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void Log(const QString &line);
    void placeCaret();
    void refuse(const QString &text);
    void binaryvaluegridClick(int col, bool onBox);

    bool m_bitClickBusy = false;
    int m_writeValue = 0;
};
