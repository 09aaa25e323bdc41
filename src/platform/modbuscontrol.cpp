#include "modbuscontrol.h"

#include "devicelock.h"
#include "serialports.h"
#include "timer.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <modbus.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// Request registers beyond what one write can carry are never sent, so they are not kept either.
constexpr int kMaxRequestRegisters = MODBUS_MAX_WRITE_REGISTERS;

struct LineSettings
{
    int baud = 0;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;

    bool operator==(const LineSettings &o) const
    {
        return baud == o.baud && parity == o.parity && dataBits == o.dataBits && stopBits == o.stopBits;
    }
};

// "19200,N,8,1"; false with a message for anything else, so a typo never opens the line at a guessed speed.
bool parseLineSettings(const QString &text, LineSettings *out, QString *error)
{
    // The rates the serial library sets on every platform; any other it would quietly replace by 9600.
    static const int kBauds[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        *error = QStringLiteral("CommSettings \"%1\" is not of the form baud,parity,data bits,stop bits").arg(text);
        return false;
    }
    bool ok = false;
    const int baud = parts[0].trimmed().toInt(&ok);
    if (!ok || std::find(std::begin(kBauds), std::end(kBauds), baud) == std::end(kBauds)) {
        *error = QStringLiteral("CommSettings \"%1\": unsupported baud rate").arg(text);
        return false;
    }
    const QString parity = parts[1].trimmed().toUpper();
    if (parity != QLatin1String("N") && parity != QLatin1String("E") && parity != QLatin1String("O")) {
        *error = QStringLiteral("CommSettings \"%1\": parity must be N, E or O").arg(text);
        return false;
    }
    const int dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || dataBits < 5 || dataBits > 8) {
        *error = QStringLiteral("CommSettings \"%1\": data bits must be 5 to 8").arg(text);
        return false;
    }
    const int stopBits = parts[3].trimmed().toInt(&ok);
    if (!ok || (stopBits != 1 && stopBits != 2)) {
        *error = QStringLiteral("CommSettings \"%1\": stop bits must be 1 or 2").arg(text);
        return false;
    }
    out->baud = baud;
    out->parity = parity.at(0).toLatin1();
    out->dataBits = dataBits;
    out->stopBits = stopBits;
    return true;
}

QString deviceForName(const QString &name)
{
#ifndef Q_OS_WIN
    if (!name.isEmpty() && !QDir::isAbsolutePath(name)) {
        const QString inDev = QStringLiteral("/dev/") + name;
        if (QFileInfo::exists(inDev))
            return inDev;
    }
#endif
    return name;
}

QString libraryMessage(int error)
{
    return QString::fromLocal8Bit(modbus_strerror(error));
}

void setTimeout(modbus_t *ctx, int ms, bool byteTimeout)
{
    const auto sec = static_cast<uint32_t>(ms / 1000);
    const auto usec = static_cast<uint32_t>((ms % 1000) * 1000);
    if (byteTimeout)
        modbus_set_byte_timeout(ctx, sec, usec);
    else
        modbus_set_response_timeout(ctx, sec, usec);
}

// A gap inside a reply longer than this ends it. Twenty character times leave room for the latency of USB
// adapters and pseudo-terminals, yet a reply never waits longer for its rest than for its start.
int byteTimeoutMs(const LineSettings &line, int responseMs)
{
    const int bitsPerChar = 1 + line.dataBits + (line.parity == 'N' ? 0 : 1) + line.stopBits;
    const int twentyChars = (20 * bitsPerChar * 1000 + line.baud - 1) / line.baud;
    return std::min(responseMs, std::max(20, twentyChars));
}

// A request as it goes out, taken from the properties when the transaction starts.
struct Request
{
    int function = 0;
    int node = 0;
    int offset = 0;
    int quantity = 0;
    QVector<quint16> registers;
};

struct Outcome
{
    int result = ModbusControl::ResultOk;
    QString text;
    QVector<quint16> registers;
    QByteArray reportBytes;
    bool lineLost = false; // the port failed under us (adapter pulled, peer gone): its handle is of no more use
};

Outcome failure(int result, const QString &what)
{
    Outcome o;
    o.result = result;
    o.text = QStringLiteral("Error %1: %2").arg(result).arg(what);
    return o;
}

Outcome failureFromErrno(int error, const Request &request, int timeoutMs)
{
    const QString message = libraryMessage(error);
    if (error == ETIMEDOUT)
        return failure(
            ModbusControl::ResultNoReply,
            QStringLiteral("no reply from node %1 within %2 ms (%3)").arg(request.node).arg(timeoutMs).arg(message));
    if (error >= EMBXILFUN && error <= EMBXGTAR) {
        const int code = error - MODBUS_ENOBASE;
        return failure(ModbusControl::ResultException + code,
                       QStringLiteral("exception %1 from node %2 (%3)").arg(code).arg(request.node).arg(message));
    }
    switch (error) {
    case EMBBADCRC:
    case EMBBADDATA:
    case EMBBADEXC:
    case EMBUNKEXC:
    case EMBMDATA:
    case EMBBADSLAVE:
        return failure(ModbusControl::ResultInvalidReply,
                       QStringLiteral("invalid reply from node %1 (%2)").arg(request.node).arg(message));
    default: {
        Outcome o = failure(ModbusControl::ResultPortError, QStringLiteral("line error (%1)").arg(message));
        o.lineLost = true;
        return o;
    }
    }
}

int functionBase(int function)
{
    return function == 4 || function == 17 ? 30001 : 40001;
}

} // namespace

struct ModbusControl::Private
{
    struct Job
    {
        quint64 generation = 0;
        Request request;
    };

    explicit Private(ModbusControl *q) : q(q) {}

    // Outcome of the last transaction; control thread only.
    int result = ResultOk;
    QString resultString;
    QVector<quint16> answer;
    QVector<int> answerBytes;
    QVector<quint16> requestRegisters;

    bool enabled = false;
    QString openError;
    // Every time the port was lost or could not be opened: a port that comes back may have another unit behind it.
    int losses = 0;
    // A started transaction (or a refusal of one) whose completion has not been delivered yet.
    bool busy = false;
    // Changes when a transaction starts and when the port is closed: a completion of another generation is dropped.
    quint64 generation = 0;
    std::atomic<quint64> liveGeneration{0};

    // The port; the worker holds the mutex for the whole of a transaction, so closing waits for it.
    std::mutex portMutex;
    modbus_t *ctx = nullptr;
    DeviceLock deviceLock; // held while ctx is open: the Modbus library takes no lock of its own
    QString device;
    LineSettings line;
    int timeoutMs = 1000;

    // The port the control is enabled for. When it could not be opened, or its line was lost, it is opened again
    // before a transaction, at most once a second, so a port that comes back is used without a new start.
    bool wanted = false;
    QString wantedName, wantedDevice;
    LineSettings wantedLine;
    int wantedTimeout = 0;
    std::chrono::steady_clock::time_point lastOpen;

    std::mutex queueMutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    bool stopping = false;
    std::thread worker;

    ModbusControl *q;

    void closeLocked();
    QString openLocked(const QString &name, const QString &newDevice, const LineSettings &newLine, int timeout);
    void reopenIfLost(); // control thread, while no transaction is under way
    void lostLocked(const Outcome &outcome);
    Outcome execute(const Request &request); // with portMutex held
    void drainLateReply();                   // with portMutex held
    void startWorker();
    void workerLoop();
    void post(quint64 generation, bool ownsBusy, const Outcome &outcome);
    // A request the control refuses, or a port that is not open: true with the outcome that ends it at once;
    // otherwise the request is filled in, registers to write included.
    bool refused(const ModbusControl &control, Request &request, Outcome &outcome) const;
};

void ModbusControl::Private::closeLocked()
{
    if (ctx) {
        modbus_close(ctx);
        modbus_free(ctx);
        ctx = nullptr;
    }
    deviceLock.release();
    device.clear();
}

QString ModbusControl::Private::openLocked(const QString &name, const QString &newDevice, const LineSettings &newLine,
                                           int timeout)
{
    if (!ctx || newDevice != device || !(newLine == line)) {
        closeLocked();
        // Nothing reaches a device another opener holds, under whatever name it was given there.
        if (deviceLock.lock(newDevice) == DeviceLock::Result::Held)
            return QStringLiteral("cannot open %1 (%2): in use by %3").arg(name, newDevice, deviceLock.holder());
        const QByteArray path = newDevice.toLocal8Bit();
        modbus_t *c =
            modbus_new_rtu(path.constData(), newLine.baud, newLine.parity, newLine.dataBits, newLine.stopBits);
        if (!c) {
            const int error = errno;
            deviceLock.release();
            return QStringLiteral("cannot open %1 (%2): %3").arg(name, newDevice, libraryMessage(error));
        }
        if (modbus_connect(c) == -1) {
            const int error = errno;
            modbus_free(c);
            deviceLock.release();
            return QStringLiteral("cannot open %1 (%2): %3").arg(name, newDevice, libraryMessage(error));
        }
        ctx = c;
        device = newDevice;
        line = newLine;
        // Whatever the line held before we opened it is no answer of ours.
        modbus_flush(ctx);
    }
    timeoutMs = timeout;
    setTimeout(ctx, timeout, false);
    setTimeout(ctx, byteTimeoutMs(line, timeout), true);
    return QString();
}

void ModbusControl::Private::reopenIfLost()
{
    if (!enabled || !wanted || ctx)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastOpen < std::chrono::milliseconds(scaledMs(1000)))
        return;
    lastOpen = now;
    std::lock_guard<std::mutex> lock(portMutex);
    openError = openLocked(wantedName, wantedDevice, wantedLine, wantedTimeout);
    if (!openError.isEmpty())
        ++losses;
}

void ModbusControl::Private::lostLocked(const Outcome &outcome)
{
    if (!outcome.lineLost || !ctx)
        return;
    closeLocked();
    ++losses;
    lastOpen = std::chrono::steady_clock::now();
    openError = QStringLiteral("cannot use %1: %2; it is opened again").arg(wantedName, outcome.text);
}

// After a time-out the slave may still answer. A request sent into that answer would take it for its own (same
// node, function and size look alike), so wait until the line has been quiet for a whole time-out and drop what
// came. A line that never goes quiet is left after a few time-outs.
void ModbusControl::Private::drainLateReply()
{
    const int fd = modbus_get_socket(ctx);
    if (fd < 0)
        return;
    const int quietMs = timeoutMs;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(4 * timeoutMs);
    char discard[256];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0)
            return;
        if (::read(fd, discard, sizeof discard) <= 0)
            return;
    }
}

Outcome ModbusControl::Private::execute(const Request &request)
{
    if (!ctx)
        return failure(ResultPortError, QStringLiteral("port not open"));
    // An RTU reply carries no start address: anything still on the line would be taken for this answer.
    modbus_flush(ctx);
    if (modbus_set_slave(ctx, request.node) == -1)
        return failure(ResultRefused,
                       QStringLiteral("node address %1 refused (%2)").arg(request.node).arg(libraryMessage(errno)));

    Outcome outcome;
    int rc = -1;
    int expected = 0;
    switch (request.function) {
    case 3:
    case 4: {
        outcome.registers.resize(request.quantity);
        rc = request.function == 3
                 ? modbus_read_registers(ctx, request.offset, request.quantity, outcome.registers.data())
                 : modbus_read_input_registers(ctx, request.offset, request.quantity, outcome.registers.data());
        expected = request.quantity;
        break;
    }
    case 6:
        rc = modbus_write_register(ctx, request.offset, request.registers.value(0));
        expected = 1;
        break;
    case 16: {
        QVector<quint16> values = request.registers;
        values.resize(request.quantity);
        rc = modbus_write_registers(ctx, request.offset, request.quantity, values.data());
        expected = request.quantity;
        break;
    }
    case 17: {
        uint8_t bytes[MODBUS_MAX_PDU_LENGTH];
        rc = modbus_report_slave_id(ctx, MODBUS_MAX_PDU_LENGTH, bytes);
        if (rc >= 0)
            outcome.reportBytes =
                QByteArray(reinterpret_cast<const char *>(bytes), std::min(rc, MODBUS_MAX_PDU_LENGTH));
        expected = rc;
        break;
    }
    default:
        return failure(ResultRefused, QStringLiteral("function %1 is not supported").arg(request.function));
    }

    if (rc == -1) {
        const int error = errno;
        if (error == ETIMEDOUT)
            drainLateReply();
        modbus_flush(ctx);
        return failureFromErrno(error, request, timeoutMs);
    }
    if (rc != expected) {
        modbus_flush(ctx);
        return failure(ResultInvalidReply, QStringLiteral("invalid reply from node %1 (%2 values instead of %3)")
                                               .arg(request.node)
                                               .arg(rc)
                                               .arg(expected));
    }
    outcome.result = ResultOk;
    outcome.text = QStringLiteral("Transaction OK");
    return outcome;
}

void ModbusControl::Private::startWorker()
{
    if (!worker.joinable())
        worker = std::thread([this] { workerLoop(); });
}

void ModbusControl::Private::workerLoop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(queueMutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping)
                return;
            job = std::move(queue.front());
            queue.pop_front();
        }
        Outcome outcome;
        {
            std::lock_guard<std::mutex> lock(portMutex);
            // Checked under the port lock: a close that aborted this job has happened before, or waits for us.
            if (job.generation != liveGeneration.load())
                continue;
            outcome = execute(job.request);
        }
        if (job.generation == liveGeneration.load())
            post(job.generation, true, outcome);
    }
}

// Delivers the completion on the control's thread. Posted to the control itself, so a control destroyed in the
// meantime takes the event with it.
void ModbusControl::Private::post(quint64 gen, bool ownsBusy, const Outcome &outcome)
{
    ModbusControl *control = q;
    QMetaObject::invokeMethod(
        control,
        [control, gen, ownsBusy, outcome] {
            Private *p = control->d.get();
            if (ownsBusy) {
                if (!p->busy || gen != p->generation)
                    return; // aborted by our own close
                p->busy = false;
            }
            if (outcome.lineLost) {
                std::lock_guard<std::mutex> lock(p->portMutex);
                p->lostLocked(outcome);
            }
            control->setOutcome(outcome.result, outcome.text, outcome.registers, outcome.reportBytes);
            Q_EMIT control->OnComplete(outcome.result);
        },
        Qt::QueuedConnection);
}

ModbusControl::ModbusControl(QObject *parent) : QObject(parent), d(std::make_unique<Private>(this)) {}

ModbusControl::~ModbusControl()
{
    {
        std::lock_guard<std::mutex> lock(d->queueMutex);
        d->stopping = true;
        d->queue.clear();
    }
    d->wake.notify_all();
    if (d->worker.joinable())
        d->worker.join();
    std::lock_guard<std::mutex> lock(d->portMutex);
    d->closeLocked();
}

int ModbusControl::Result() const
{
    return d->result;
}

QString ModbusControl::ResultString() const
{
    return d->resultString;
}

bool ModbusControl::Busy() const
{
    return d->busy;
}

bool ModbusControl::Enabled() const
{
    return d->enabled;
}

QString ModbusControl::OpenError() const
{
    return d->openError;
}

int ModbusControl::PortLosses() const
{
    return d->losses;
}

void ModbusControl::setEnabled(bool enabled)
{
    if (!enabled) {
        // Our own close: whatever is under way ends here, and its completion is not delivered.
        d->enabled = false;
        d->wanted = false;
        d->busy = false;
        d->liveGeneration.store(++d->generation);
        std::lock_guard<std::mutex> lock(d->portMutex);
        d->closeLocked();
        d->openError.clear();
        return;
    }

    d->enabled = true;
    const QString name = AdapterName.trimmed().isEmpty() ? QStringLiteral("COM%1").arg(Adapter) : AdapterName.trimmed();
    const QString device = deviceForName(ResolveSerialPort(name, SystemFile));
    LineSettings line;
    QString error;
    if (parseLineSettings(CommSettings, &line, &error) && TimeoutTrans <= 0)
        error = QStringLiteral("TimeoutTrans %1 ms is no time to wait for a reply").arg(TimeoutTrans);
    std::lock_guard<std::mutex> lock(d->portMutex);
    if (!error.isEmpty()) {
        // A port left open with its old settings would answer as if the new ones had been taken.
        d->closeLocked();
        d->wanted = false;
        d->openError = QStringLiteral("cannot open %1: %2").arg(name, error);
        ++d->losses;
        return;
    }
    d->wanted = true;
    d->wantedName = name;
    d->wantedDevice = device;
    d->wantedLine = line;
    d->wantedTimeout = TimeoutTrans;
    d->lastOpen = std::chrono::steady_clock::now();
    d->openError = d->openLocked(name, device, line, TimeoutTrans);
    if (!d->openError.isEmpty())
        ++d->losses;
}

namespace {

bool parseWhole(const QString &text, int *value)
{
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}

// Null text when the request can go out as it stands, else why it cannot.
QString checkRequest(int function, int memQty, const QString &memStart, const QString &nodeAddress, Request *out)
{
    if (function != 3 && function != 4 && function != 6 && function != 16 && function != 17)
        return QStringLiteral("function %1 is not supported").arg(function);
    int node = 0;
    // Address 0 is the broadcast, which never answers: no transaction of this control could end well with it.
    if (!parseWhole(nodeAddress, &node) || node < 1 || node > 247)
        return QStringLiteral("node address \"%1\" is not 1 to 247").arg(nodeAddress.trimmed());
    int start = 0;
    const int base = functionBase(function);
    if (!parseWhole(memStart, &start) || start < base || start - base > 65535)
        return QStringLiteral("MemStart \"%1\" is not %2 to %3 for function %4")
            .arg(memStart.trimmed(), QString::number(base), QString::number(base + 65535), QString::number(function));
    const int offset = start - base;
    int quantity = memQty;
    const int maxQty = function == 16 ? MODBUS_MAX_WRITE_REGISTERS : MODBUS_MAX_READ_REGISTERS;
    if (function == 3 || function == 4 || function == 16) {
        if (quantity < 1 || quantity > maxQty)
            return QStringLiteral("MemQty %1 is not 1 to %2 for function %3").arg(memQty).arg(maxQty).arg(function);
        if (offset + quantity > 65536)
            return QStringLiteral("registers %1 to %2 lie beyond the last register")
                .arg(start)
                .arg(start + quantity - 1);
    } else {
        quantity = 1;
    }
    out->function = function;
    out->node = node;
    out->offset = offset;
    out->quantity = quantity;
    return QString();
}

} // namespace

bool ModbusControl::Private::refused(const ModbusControl &control, Request &request, Outcome &outcome) const
{
    const QString refusal =
        checkRequest(control.Function_, control.MemQty, control.MemStart, control.NodeAddress, &request);
    if (!refusal.isNull()) {
        outcome = failure(ResultRefused, refusal);
        return true;
    }
    if (!enabled || !openError.isEmpty() || !ctx) {
        outcome = failure(ResultPortError, openError.isEmpty() ? QStringLiteral("port not open") : openError);
        return true;
    }
    request.registers = requestRegisters;
    return false;
}

void ModbusControl::StartTransaction()
{
    if (d->busy) {
        // The running transaction goes on; only this start is refused.
        d->post(0, false, failure(ResultRefused, QStringLiteral("a transaction is still under way")));
        return;
    }
    d->reopenIfLost();
    d->busy = true;
    d->liveGeneration.store(++d->generation);

    Request request;
    Outcome refusal;
    if (d->refused(*this, request, refusal)) {
        d->post(d->generation, true, refusal);
        return;
    }
    d->startWorker();
    {
        std::lock_guard<std::mutex> lock(d->queueMutex);
        d->queue.push_back(Private::Job{d->generation, std::move(request)});
    }
    d->wake.notify_one();
}

void ModbusControl::RunTransaction()
{
    Outcome outcome;
    Request request;
    if (d->busy) {
        outcome = failure(ResultRefused, QStringLiteral("a transaction is still under way"));
    } else {
        d->reopenIfLost();
        if (!d->refused(*this, request, outcome)) {
            std::lock_guard<std::mutex> lock(d->portMutex);
            outcome = d->execute(request);
            d->lostLocked(outcome);
        }
    }
    setOutcome(outcome.result, outcome.text, outcome.registers, outcome.reportBytes);
}

void ModbusControl::ReleasePort()
{
    if (d->enabled)
        return; // only a closed control lets go of its port
    std::lock_guard<std::mutex> lock(d->portMutex);
    d->closeLocked();
}

int ModbusControl::AnswerRegister(int index) const
{
    return index >= 0 && index < d->answer.size() ? d->answer.at(index) : 0;
}

int ModbusControl::AnswerByte(int index) const
{
    return index >= 0 && index < d->answerBytes.size() ? d->answerBytes.at(index) : 0;
}

void ModbusControl::SetRequestRegister(int index, int value)
{
    PutRegister(index, value);
}

void ModbusControl::PutRegister(int index, int value)
{
    if (index < 0 || index >= kMaxRequestRegisters)
        return;
    if (index >= d->requestRegisters.size())
        d->requestRegisters.resize(index + 1);
    d->requestRegisters[index] = static_cast<quint16>(value & 0xFFFF);
}

// The controller answers function 17 in the standard form: byte count, server id, then its 8 identification bytes.
// The link takes the identification as bytes 2 to b + 1, b being byte 0. So byte 0 here is the number of
// identification bytes (the count less the server-id byte), byte 1 the server id and the identification follows:
// an answer of 9 bytes gives 8, id, and the 16 hex digits the link expects.
QVector<int> ModbusControl::AnswerBytesView(const QByteArray &reportBytes)
{
    QVector<int> view;
    if (reportBytes.isEmpty())
        return view;
    view.reserve(reportBytes.size() + 1);
    view << reportBytes.size() - 1;
    for (const char byte : reportBytes)
        view << static_cast<quint8>(byte);
    return view;
}

void ModbusControl::setOutcome(int result, const QString &resultString, const QVector<quint16> &registers,
                               const QByteArray &reportBytes)
{
    d->result = result;
    d->resultString = resultString;
    d->answer = registers;
    d->answerBytes = AnswerBytesView(reportBytes);
}

QVector<quint16> ModbusControl::requestRegisters() const
{
    return d->requestRegisters;
}

} // namespace platform
