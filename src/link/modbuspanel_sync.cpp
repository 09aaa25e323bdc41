// Register reads and writes that run to their end before they return, and the protected flash blocks.
// They drive the control directly and pump no events, so no poll tick runs inside them.

#include "modbuspanel.h"

#include "apptools.h"
#include "controllercodes.h"
#include "platform/inifile.h"
#include "platform/modbuscontrol.h"
#include "platform/timer.h"

#include <QThread>

namespace {

// Quantities above this are refused with TooLarge before the bus is touched; protected blocks are
// refused before the unlock sequence as well.
constexpr int MaxRegisters = 2048;
// Holding registers are read at most ReadBlock per transaction and written at most WriteBlock per
// transaction.
constexpr int ReadBlock = 64;
constexpr int WriteBlock = 16;
// The pause after each full write block, passed through platform::scaledMs before the sleep.
constexpr int BlockPauseMs = 20;
// The unlock sequence writes the unlock code here, the area to AreaRegister and 1 to
// CommandRegister; a protected write ends with 2 to CommandRegister.
constexpr int UnlockRegister = 438;
constexpr int AreaRegister = 180;
constexpr int CommandRegister = 179;
// A node field holding this number counts as no node address, and syncNode then looks for the
// digits after "NU".
constexpr int NoNode = 9999;

// It contains "_Error", so hasError treats it like any other failure text.
const QString TooLarge = QStringLiteral("_Error Quantity to large ");

// A case-insensitive substring test: any text carrying "_Error" anywhere counts as a failure,
// whatever follows it.
bool hasError(const QString &text)
{
    return text.contains(QLatin1String("_Error"), Qt::CaseInsensitive);
}

QString errorText(int result)
{
    return QStringLiteral("_Error %1").arg(result);
}

// Values separated by ";" or blanks (blanks are skipped); a value that begins with a double quote runs to the
// closing one, doubled quotes standing for one. ";;" gives an empty value; a final ";" adds none.
QStringList splitValues(const QString &text)
{
    // Example: the text 1 2; "a;""b" ;;7; gives 1, 2, a;"b, an empty value and 7. A blank ends an
    // unquoted value just as ";" does, and a quote left open runs to the end of the text.
    QStringList items;
    const int n = int(text.size());
    int i = 0;
    const auto skipBlanks = [&] {
        // Any character up to and including space counts as a blank, control characters too.
        while (i < n && text.at(i).unicode() <= ' ')
            ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= n)
            break;
        // A ";" met where a value should start is an empty value.
        if (text.at(i) == QLatin1Char(';')) {
            items << QString();
            ++i;
            continue;
        }
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    // Two quotes in a row inside a quoted value add one quote and keep the value
                    // open.
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) != QLatin1Char(';') && text.at(i).unicode() > ' ')
                item += text.at(i++);
        }
        items << item;
        skipBlanks();
        // Only one separator after a value is consumed here, so a second ";" starts an empty
        // value.
        if (i < n && text.at(i) == QLatin1Char(';'))
            ++i;
    }
    return items;
}

} // namespace

// The node of the selected device (the first one when the selection names none), never what the poll cycle
// left in the control.
bool TModbusPanel::syncNode(QString &error)
{
    // With no device there is no node to address, so the transaction never reaches the control.
    if (m_devices.Count() == 0) {
        error = QStringLiteral("_Error No device");
        AddDebugLine(QStringLiteral("Sync transaction refused: no device"));
        return false;
    }
    // A selection out of range falls back to device 0.
    const int index = m_selectedDevice >= 0 && m_selectedDevice < m_devices.Count() ? m_selectedDevice : 0;
    const TMDevice *device = m_devices.GetItem(index);
    QString node;
    // The node is field 0 of the first read request, or of the first write request when there are
    // no reads; a device with neither leaves node empty and is refused below.
    if (!device->ReadRequests.isEmpty())
        node = AppTools::GetRecordField(device->ReadRequests.first(), 0);
    else if (!device->WriteRequests.isEmpty())
        node = AppTools::GetRecordField(device->WriteRequests.first(), 0);
    node = node.trimmed();
    int number = 0;
    // A field that is not a plain number, or that is NoNode, is searched for "NU": "NU12" splits
    // into "" and "12" and gives node 12.
    if (!AppTools::ReadWhole(node, number) || number == NoNode) {
        const QStringList parts = node.split(QStringLiteral("NU"));
        node = parts.size() >= 2 ? parts.at(1) : QString();
    }
    if (!AppTools::ReadWhole(node, number) || number == NoNode) {
        error = QStringLiteral("_Error No node address for ") + device->Name;
        AddDebugLine(QStringLiteral("Sync transaction refused: no node address for ") + device->Name);
        return false;
    }
    m_modbusControl->NodeAddress = QString::number(number);
    return true;
}

int TModbusPanel::runSync(int function, int memStart, int quantity)
{
    m_modbusControl->Function_ = function;
    m_modbusControl->MemQty = quantity;
    m_modbusControl->MemStart = QString::number(memStart);
    m_modbusControl->RunTransaction();
    // The result is read as signed 16 bits, so 65535 becomes -1; callers treat only 0 as success.
    const int result = qint16(quint16(m_modbusControl->Result()));
    AddDebugLine(QStringLiteral("Sync function -> %1 node -> %2 MemStart -> %3 MemQty -> %4 result -> %5")
                     .arg(function)
                     .arg(m_modbusControl->NodeAddress)
                     .arg(memStart)
                     .arg(quantity)
                     .arg(result));
    applyMemoLimit();
    return result;
}

QString TModbusPanel::syncPayload() const
{
    QString text;
    const int count = m_modbusControl->MemQty;
    // Each register of the last answer, up to MemQty, is written as a signed 16-bit number
    // followed by ";": 65535 and 12 give "-1;12;".
    for (int i = 0; i < count; ++i)
        text += QString::number(qint16(quint16(m_modbusControl->AnswerRegister(i)))) + QLatin1Char(';');
    return text;
}

QString TModbusPanel::ReadHoldingRegisters(quint16 Register, int Quantity)
{
    if (Quantity > MaxRegisters)
        return TooLarge;
    // Example: Quantity 130 gives rest 2 and 2 blocks: 2 registers from 40001+Register, then 64
    // from +2 and 64 from +66.
    const int rest = Quantity % ReadBlock;
    const int blocks = Quantity / ReadBlock;
    // A zero or negative Quantity yields an empty text without addressing any device.
    if (rest <= 0 && blocks < 1)
        return QString();
    QString text;
    if (!syncNode(text))
        return text;
    // The remainder block first, so the registers come in ascending order.
    if (rest > 0) {
        const int result = runSync(3, 40001 + Register, rest);
        if (result != 0)
            text = errorText(result);
        else
            text += syncPayload();
    }
    if (!hasError(text)) {
        for (int k = 0; k < blocks; ++k) {
            const int result = runSync(3, 40001 + Register + rest + ReadBlock * k, ReadBlock);
            if (result != 0) {
                // A failed block replaces everything read so far with the error text, so the
                // caller gets either all the registers or none.
                text = errorText(result);
                break;
            }
            text += syncPayload();
        }
    }
    return text;
}

QString TModbusPanel::ReadInputRegisters(quint16 Register, int Quantity)
{
    QString error;
    if (!syncNode(error))
        return error;
    // Unlike the holding read, this has no quantity check and no splitting into blocks: the whole
    // Quantity goes in one transaction from 30001+Register.
    const int result = runSync(4, 30001 + Register, Quantity);
    return result != 0 ? errorText(result) : syncPayload();
}

QString TModbusPanel::WriteSingleRegister(quint16 Register, int Value)
{
    QString error;
    if (!syncNode(error))
        return error;
    // Only the low 16 bits are sent, so -1 goes out as 65535.
    const int value = Value & 0xFFFF;
    AddDebugLine(
        QStringLiteral("Sync write register -> %1 value -> %2").arg(Register).arg(LoggedValue(this, Register, value)));
    m_modbusControl->SetRequestRegister(0, value);
    const int result = runSync(6, 40001 + Register, 1);
    return result != 0 ? errorText(result) : m_modbusControl->ResultString();
}

bool TModbusPanel::checkBlockWrite(int Quantity, const QString &Values, QVector<int> &values, QString &failure)
{
    if (Quantity > MaxRegisters) {
        failure = TooLarge;
        return false;
    }
    values.clear();
    for (const QString &item : splitValues(Values)) {
        int v = 0;
        // A value that is not a whole number, an empty one included, is written as 0. Values
        // beyond Quantity are accepted and never sent.
        values << (AppTools::ReadWhole(item, v) ? v : 0);
    }
    // Writing fewer values than registers would put zeros where the caller meant data.
    if (values.size() < Quantity) {
        failure = QStringLiteral("_Error Too few values %1 for %2 registers").arg(values.size()).arg(Quantity);
        AddDebugLine(QStringLiteral("Block write refused: ") + failure);
        return false;
    }
    return true;
}

QString TModbusPanel::writeBlocks(quint16 Register, int Quantity, const QVector<int> &values)
{
    const int rest = Quantity % WriteBlock;
    const int blocks = Quantity / WriteBlock;
    // The text stays "Succes" unless syncNode or a transaction puts an error into it; Quantity 0
    // returns it without any transaction.
    QString text = QStringLiteral("Succes");
    if (rest <= 0 && blocks < 1)
        return text;
    if (!syncNode(text))
        return text;
    if (rest > 0) {
        // The remainder goes first, from request slot 0. Quantity 20 writes values 0 to 3 at
        // Register, then values 4 to 19 at Register+4.
        for (int i = 0; i < rest; ++i)
            m_modbusControl->PutRegister(i, values.at(i) & 0xFFFF);
        const int result = runSync(16, 40001 + Register, rest);
        if (result != 0)
            text = errorText(result);
    }
    if (!hasError(text)) {
        for (int k = 0; k < blocks; ++k) {
            for (int i = 0; i < WriteBlock; ++i)
                m_modbusControl->PutRegister(i, values.at(rest + WriteBlock * k + i) & 0xFFFF);
            const int result = runSync(16, 40001 + Register + rest + WriteBlock * k, WriteBlock);
            // The pause follows every full block, failed ones too, but is not taken after the
            // remainder block.
            QThread::msleep(ulong(platform::scaledMs(BlockPauseMs)));
            if (result != 0) {
                text = errorText(result);
                break;
            }
        }
    }
    return text;
}

QString TModbusPanel::WriteMultipleRegisters(quint16 Register, int Quantity, const QString &Values)
{
    QVector<int> values;
    QString failure;
    if (!checkBlockWrite(Quantity, Values, values, failure))
        return failure;
    return writeBlocks(Register, Quantity, values);
}

bool TModbusPanel::unlockSequence(quint16 Area, QString &failure)
{
    int unlock = 0;
    QString why;
    // The unlock value comes from the settings file; without it nothing is written to the
    // controller.
    if (!ControllerCodes::Read(m_settingsFile, ControllerCodes::Code::Unlock, unlock, &why)) {
        failure = QStringLiteral("_Error No unlock value");
        AddDebugLine(QStringLiteral("Error: ") + why + QStringLiteral("; the protected block is not transferred"));
        return false;
    }
    // Order matters: the unlock code, then the area, then command 1. The first step that fails
    // stops the rest, and its error text becomes the failure.
    const int steps[][2] = {{UnlockRegister, unlock}, {AreaRegister, Area}, {CommandRegister, 1}};
    for (const auto &step : steps) {
        const QString result = WriteSingleRegister(quint16(step[0]), step[1]);
        if (hasError(result)) {
            failure = result;
            return false;
        }
    }
    return true;
}

QString TModbusPanel::ProtectedReadBlock(quint16 Register, int Quantity, quint16 Area)
{
    // This is checked before the unlock, so an oversized request writes nothing to the controller.
    if (Quantity > MaxRegisters)
        return TooLarge;
    QString failure;
    if (!unlockSequence(Area, failure))
        return failure;
    return ReadHoldingRegisters(Register, Quantity);
}

QString TModbusPanel::ProtectedWriteBlock(quint16 Register, int Quantity, quint16 Area, const QString &Values)
{
    // Every failure returns just this text, dropping the failing step's own error text.
    const QString failed = QStringLiteral("_Error");
    QVector<int> values;
    QString failure;
    // Checked before the unlock, so a refused block leaves the controller untouched.
    if (!checkBlockWrite(Quantity, Values, values, failure)) {
        AddDebugLine(QStringLiteral("Protected write refused: ") + failure);
        return failed;
    }
    if (!unlockSequence(Area, failure))
        return failed;
    if (!writeBlocks(Register, Quantity, values).contains(QLatin1String("Succes"), Qt::CaseInsensitive))
        return failed;
    // Command 2 to CommandRegister follows the written blocks; if it fails, the whole block fails
    // even though the data went out.
    if (hasError(WriteSingleRegister(CommandRegister, 2)))
        return failed;
    return QStringLiteral("Succes");
}
