#include "serialcomm.h"

#include "textfile.h"
#include "timer.h"

namespace platform {

namespace {
constexpr int ReopenMs = 1000;
}

SerialComm::SerialComm(QObject *parent) : QObject(parent)
{
    m_clock.start();
    connect(&m_port, &QSerialPort::readyRead, this, &SerialComm::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialComm::onError);
}

SerialComm::~SerialComm()
{
    close();
}

bool SerialComm::open()
{
    close();
    ++m_openCount;
    m_errorKind = OpenError::None;
    m_errorString.clear();
    m_buffer.clear();
    m_port.setPortName(m_device);
    if (m_device.trimmed().isEmpty()) {
        m_errorKind = OpenError::NotFound;
        m_errorString = QStringLiteral("No port name");
        return false;
    }
    // Nothing reaches a device another opener holds.
    if (m_lock.lock(m_device) == DeviceLock::Result::Held) {
        m_errorKind = OpenError::Held;
        m_errorString = QStringLiteral("%1 is in use by %2").arg(m_device, m_lock.holder());
        return false;
    }
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_lock.release();
        switch (m_port.error()) {
        case QSerialPort::DeviceNotFoundError:
            m_errorKind = OpenError::NotFound;
            break;
        case QSerialPort::PermissionError:
            m_errorKind = OpenError::Permission;
            break;
        case QSerialPort::OpenError:
            m_errorKind = OpenError::Busy;
            break;
        default:
            m_errorKind = OpenError::Other;
            break;
        }
        m_errorString = m_port.errorString();
        return false;
    }
    const bool settings = m_port.setBaudRate(m_baud) && m_port.setDataBits(QSerialPort::Data8) &&
                          m_port.setParity(QSerialPort::NoParity) && m_port.setStopBits(QSerialPort::OneStop) &&
                          m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!settings) {
        m_errorKind = OpenError::Settings;
        m_errorString = m_port.errorString();
        m_port.close();
        m_lock.release();
        return false;
    }
    // Pseudo-terminals refuse the modem lines; the loader does not need them.
    m_port.setDataTerminalReady(false);
    m_port.setRequestToSend(false);
    m_port.clearError();
    return true;
}

void SerialComm::close()
{
    closePort();
    m_lost = false;
    m_lostReason.clear();
}

void SerialComm::closePort()
{
    // Closing a device that is gone may raise another error, which must not close it a second time inside.
    if (m_closing)
        return;
    m_closing = true;
    if (m_port.isOpen())
        m_port.close();
    m_lock.release();
    m_buffer.clear();
    m_closing = false;
}

bool SerialComm::reopenIfLost()
{
    if (!m_lost)
        return m_port.isOpen();
    if (m_lostAtMs >= 0 && m_clock.elapsed() - m_lostAtMs < platform::scaledMs(ReopenMs))
        return false;
    const QString reason = m_lostReason;
    if (open())
        return true;
    // Still gone: wait a second more before the next try.
    m_lost = true;
    m_lostReason = reason;
    m_lostAtMs = m_clock.elapsed();
    return false;
}

void SerialComm::onError(QSerialPort::SerialPortError error)
{
    // The device failed under us (gone, or no longer taking or giving bytes); left open, Qt would retry its queued
    // bytes and its reads without end.
    const bool failed =
        error == QSerialPort::ResourceError || error == QSerialPort::WriteError || error == QSerialPort::ReadError;
    if (!failed || !m_port.isOpen() || m_closing)
        return;
    const QString reason = m_port.errorString();
    closePort();
    m_lost = true;
    m_lostReason = reason;
    m_lostAtMs = m_clock.elapsed();
    emit portLost(reason);
}

bool SerialComm::isOpen() const
{
    return m_port.isOpen();
}

int SerialComm::writeText(const QString &text)
{
    return writeBytes(encodeText(text));
}

int SerialComm::writeBytes(const QByteArray &bytes)
{
    if (!m_port.isOpen() || bytes.isEmpty())
        return 0;
    const qint64 taken = m_port.write(bytes);
    if (taken <= 0)
        return 0;
    // Qt only queues what write() takes; handing it to the device now is what shows whether the port still works.
    m_port.flush();
    if (!m_port.isOpen())
        return 0;
    m_writtenCount += taken;
    return int(taken);
}

bool SerialComm::waitWritten(int timeoutMs)
{
    if (!m_port.isOpen())
        return true;
    QElapsedTimer clock;
    clock.start();
    while (m_port.bytesToWrite() > 0) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0 || !m_port.waitForBytesWritten(left))
            break;
    }
    return m_port.bytesToWrite() == 0;
}

QString SerialComm::readAllText()
{
    if (m_port.isOpen())
        m_buffer += m_port.readAll();
    const QString text = decodeWindows1252(m_buffer);
    m_buffer.clear();
    return text;
}

QString SerialComm::readText()
{
    if (m_port.isOpen())
        m_buffer += m_port.readAll();
    const qsizetype nul = m_buffer.indexOf('\0');
    const QString text = decodeWindows1252(nul < 0 ? m_buffer : m_buffer.left(nul));
    m_buffer.clear();
    return text;
}

QString SerialComm::discardInput()
{
    if (m_port.isOpen()) {
        // Take in what the device holds, so that the caller can say what it dropped; a peer that keeps sending must
        // not keep us here.
        for (int round = 0; round < 8 && m_port.isOpen() && m_port.waitForReadyRead(0); ++round) {
        }
        m_port.clearError(); // the wait's time-out
    }
    const QString text = readAllText();
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Input);
    return text;
}

int SerialComm::bufferedCount() const
{
    return int(m_buffer.size() + (m_port.isOpen() ? m_port.bytesAvailable() : 0));
}

void SerialComm::onReadyRead()
{
    const QByteArray chunk = m_port.readAll();
    if (chunk.isEmpty())
        return;
    m_buffer += chunk;
    emit rxChar(int(chunk.size()));
    // Count the lines this chunk completed; a handler that reads everything leaves the later events empty.
    const int lines = int(chunk.count(m_eventChar));
    for (int i = 0; i < lines; ++i) {
        if (!m_port.isOpen() && m_buffer.isEmpty())
            break;
        emit rxFlag();
    }
}

} // namespace platform
