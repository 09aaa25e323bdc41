#pragma once
// A text serial port in the manner the program expects of its port component: open and close with an error kind,
// writes that say how many characters they wrote (none on a closed port), a read of everything buffered, and
// events on the UI thread. Text goes over the wire in the Windows code page (Windows-1252).
// A port that fails under us (a USB adapter pulled, the peer gone: Qt's resource, read or write error) is closed at
// once and reported by portLost(); it is never written to again until it is opened anew, which reopenIfLost() does at
// most once a second, so a dead port costs no busy loop.

#include "devicelock.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>

namespace platform {

class SerialComm : public QObject
{
    Q_OBJECT
public:
    enum class OpenError
    {
        None,
        NotFound,
        Permission,
        Busy,
        Settings,
        Held, // another port or program holds the device (under whatever name); errorString() names who
        Other
    };

    explicit SerialComm(QObject *parent = nullptr);
    ~SerialComm() override;

    void setDeviceName(const QString &device) { m_device = device; }
    QString deviceName() const { return m_device; }
    // 8 data bits, no parity, one stop bit, no flow control.
    void setBaudRate(int baud) { m_baud = baud; }
    int baudRate() const { return m_baud; }
    // The character that ends a line; each complete line raises one rxFlag().
    void setEventChar(char c) { m_eventChar = c; }

    bool open();
    void close();
    bool isOpen() const;
    OpenError errorKind() const { return m_errorKind; }
    QString errorString() const { return m_errorString; }

    // The port failed and was closed; cleared by open() and close().
    bool isLost() const { return m_lost; }
    QString lostReason() const { return m_lostReason; }
    // Opens a lost port again, at most once a second (the time scale applies); true when it is open.
    bool reopenIfLost();
    // Times open() was called (for tests that follow the port).
    int openCount() const { return m_openCount; }

    // The number of characters written: all of them, or 0 when the port is closed, refused them or failed while
    // taking them.
    int writeText(const QString &text);
    int writeBytes(const QByteArray &bytes);
    // Waits at most timeoutMs until what was written has left the port; true when nothing is left to send.
    // A close right after a write needs it: closing drops what is still queued.
    bool waitWritten(int timeoutMs);
    // Bytes handed to the port since this object was made, over every opening (for tests that follow the wire).
    qint64 writtenCount() const { return m_writtenCount; }
    // Everything received and not yet read.
    QString readAllText();
    // The same as the port component's text read gives it: the text ends at a first NUL, and what follows the NUL
    // is read and dropped with it.
    QString readText();
    int bufferedCount() const;
    // Drops everything received: what was read and what the device still holds, which would otherwise come with the
    // next readyRead. Returns the dropped text as far as it could be read (the device's part also raises rxChar).
    QString discardInput();

signals:
    // Some characters arrived.
    void rxChar(int count);
    // One complete line (ending with the event character) arrived; raised once per line.
    void rxFlag();
    // The port failed and has been closed.
    void portLost(const QString &reason);

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void closePort();

    QSerialPort m_port;
    DeviceLock m_lock; // taken before the port opens, given up after it closed
    QString m_device;
    int m_baud = 9600;
    char m_eventChar = '\n';
    QByteArray m_buffer;
    qint64 m_writtenCount = 0;
    OpenError m_errorKind = OpenError::None;
    QString m_errorString;
    bool m_lost = false;
    QString m_lostReason;
    qint64 m_lostAtMs = -1; // when the port was lost or last tried again, on m_clock
    QElapsedTimer m_clock;
    int m_openCount = 0;
    bool m_closing = false;
};

} // namespace platform
