#pragma once
// The Modbus RTU master the link drives: the members of the serial Modbus control it was designed around, on
// libmodbus. A started transaction (StartTransaction) runs on a worker thread and ends with OnComplete, queued
// on the thread that owns the control; RunTransaction runs one to its end on the caller's thread.

#include <QObject>
#include <QString>
#include <QVector>
#include <memory>

namespace platform {

class ModbusControl : public QObject
{
    Q_OBJECT
public:
    // Result codes. 512 + exception code for an exception reply.
    enum : int
    {
        ResultOk = 0,
        ResultNoReply = 256,
        ResultException = 512,
        ResultInvalidReply = 768,
        ResultRefused = 1024,
        ResultPortError = 1280,
    };

    explicit ModbusControl(QObject *parent = nullptr);
    ~ModbusControl() override;

    // ---- properties (set before a transaction, read back after it)
    int Function_ = 3;            // 3, 4, 6, 16 or 17
    int MemQty = 1;               // registers of the next transaction
    QString MemStart;             // 40001 + offset for 3, 6, 16; 30001 + offset for 4 and 17
    QString NodeAddress;          // slave address
    QString CommSettings;         // "19200,N,8,1"
    int TimeoutTrans = 1000;      // ms for one reply
    bool AutoPollEnabled = false; // kept; the control never polls on its own
    int AutoPollInterval = 1000;  // kept
    int Adapter = 0;              // port number: "COM" + Adapter, resolved through the serial port names
    QString AdapterName;          // when set, the port name used instead of "COM" + Adapter
    QString SystemFile;           // where the [SerialPorts] map is read

    int Result() const;           // result of the last transaction
    QString ResultString() const; // its text; contains no "error" on success
    virtual bool Busy() const;    // a started transaction is under way

    // Opens (true) or closes (false) the port. A port that cannot be opened is reported by the next
    // transaction's result 1280.
    virtual void setEnabled(bool enabled);
    bool Enabled() const;
    QString OpenError() const; // why the last open failed, empty when it did not
    // How often the port was lost under a transaction or could not be opened; it only ever grows.
    int PortLosses() const;

    // ---- methods
    virtual void StartTransaction();               // method 54: OnComplete follows, never from inside this call
    virtual void RunTransaction();                 // method 55: returns when done; no events, no OnComplete
    virtual void ReleasePort();                    // method 33: after Enabled := false
    int AnswerRegister(int index) const;           // method 29: unsigned 16 bit, 0 outside the answer
    int AnswerByte(int index) const;               // method 27: function 17 answer, see AnswerBytesView
    void SetRequestRegister(int index, int value); // method 30 (function 6 uses index 0)
    void PutRegister(int index, int value);        // method 43 (function 16)

    // The function-17 answer as the link reads it: byte 0 the count of identification bytes, byte 1 the
    // server id, then the identification bytes. Input: the bytes after the reply's byte count.
    static QVector<int> AnswerBytesView(const QByteArray &reportBytes);

signals:
    void OnComplete(int nResult);

protected:
    // The outcome of a transaction as the members above then report it (also for test doubles).
    void setOutcome(int result, const QString &resultString, const QVector<quint16> &registers,
                    const QByteArray &reportBytes);
    // Request registers set by SetRequestRegister / PutRegister for the next transaction.
    QVector<quint16> requestRegisters() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
