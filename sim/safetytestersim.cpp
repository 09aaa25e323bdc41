/*
 * Simulates a line-command safety tester on a PtyThread. run() feeds each complete line to
 * handleLine, which logs it and decides its answer and any faults under the mutex, then writes
 * only after releasing it. answerFor interprets the command and changes the settings and the
 * status script. Late answers wait in m_queue, timed on m_clock; run() flushes them through
 * sendDue and uses its result to shorten the next poll. Other threads hand unasked bytes to
 * m_unasked, and the loop writes them.
 */
#include "safetytestersim.h"

#include <QByteArray>
#include <chrono>
#include <thread>

namespace sim {

namespace {

// The PX2400's status while no measurement runs, used when idleStatus is negative.
constexpr int PxReady = 32;
constexpr double DefaultResistance = 45.0; // mOhm

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

// False for empty or non-numeric text such as "12mA", so callers use their fallback.
bool toNumber(const QString &text, double &value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

// "CONF:PW:TIME 3" -> "CONF:PW:TIME" and "3"; a command without a blank has no value.
void splitSetter(const QString &command, QString &head, QString &value)
{
    // Only the first blank splits: "CONF:PW:MODE:AUTO" has no blank, so the whole command is the
    // head and value is empty.
    const int blank = int(command.indexOf(QLatin1Char(' ')));
    head = blank < 0 ? command : command.left(blank);
    value = blank < 0 ? QString() : command.mid(blank + 1).trimmed();
}

} // namespace

QString SafetyTesterSim::modelName(Model model)
{
    return model == Model::PX2400 ? QStringLiteral("PX2400") : QStringLiteral("VT6610");
}

bool SafetyTesterSim::parseModel(const QString &name, Model &model)
{
    // On no match, model is left as it was.
    for (Model m : {Model::PX2400, Model::VT6610}) {
        if (name.compare(modelName(m), Qt::CaseInsensitive) == 0) {
            model = m;
            return true;
        }
    }
    return false;
}

const QList<int> &SafetyTesterSim::defaultEcScript()
{
    static const QList<int> script{64, 16, 128};
    return script;
}

const QList<int> &SafetyTesterSim::defaultHvScript()
{
    static const QList<int> script{64, 32, 128};
    return script;
}

// ecTime and ecCurrent start empty, so the PW current reading falls back to 10.1 until a current
// is set.
SafetyTesterSim::SafetyTesterSim(Model model) : m_model(model)
{
    resetHv();
    m_settings.ecMode = QStringLiteral("AUTO");
}

SafetyTesterSim::~SafetyTesterSim()
{
    stop();
}

bool SafetyTesterSim::start(QString *error)
{
    return m_pty.start([this] { run(); }, error);
}

void SafetyTesterSim::stop()
{
    m_pty.stop();
}

QString SafetyTesterSim::portPath() const
{
    return m_pty.portPath();
}

void SafetyTesterSim::run()
{
    QByteArray buffer;
    const auto onLine = [this](const QByteArray &line) {
        handleLine(QString::fromLatin1(line));
        // Counted after handleLine, so a test sees a command only once its answer is written or
        // queued; the + 1 is the line feed.
        m_bytesHandled += line.size() + 1;
    };
    // Started on this thread before any queued answer reads it.
    m_clock.start();
    int wait = -1;
    // With nothing queued (-1) the poll waits 20 ms; otherwise it waits until the next answer is
    // due, kept within 1..20 ms, so a queued answer waiting 7 ms is polled in 7.
    while (m_pty.serveLines(buffer, onLine, wait < 0 ? 20 : qBound(1, wait, 20))) {
        QByteArray unasked;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Swapped out under the lock so the write, which can wait up to 200 ms, holds no lock
            // against sendUnasked.
            unasked.swap(m_unasked);
        }
        if (!unasked.isEmpty()) {
            writeAllNonBlocking(m_pty.master(), unasked, 200, m_pty.stopFlag());
            m_bytesAnswered += unasked.size();
        }
        wait = sendDue();
    }
}

void SafetyTesterSim::sendUnasked(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unasked += bytes;
}

void SafetyTesterSim::handleLine(const QString &line)
{
    std::function<void(const QString &)> observer;
    std::optional<QString> answer;
    // Each decision is taken under the lock, but the observer and the writes run after it is
    // released, because writes can sleep and the accessors need the mutex.
    bool split = false;
    int lateMs = 0;
    std::optional<QString> stray;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands << line;
        observer = m_observer;
        // Taken before answerFor, so it reflects the script before this command acts on it.
        const bool measuring = !m_script.isEmpty();
        answer = answerFor(line);
        // answerFor has already run, so a silenced command still changes settings and scripts.
        if (m_faults.silent || line == m_faults.unanswered)
            answer.reset();
        // The counter only advances for matching commands while not silent. With strayAt 2, only
        // the second match sends the stray line; with strayAt 0 or less, every match does.
        if (!m_faults.silent && !m_faults.strayAfter.isEmpty() && line == m_faults.strayAfter &&
            (++m_strayCount == m_faults.strayAt || m_faults.strayAt <= 0))
            stray = m_faults.strayLine;
        split = !m_faults.splitAnswerTo.isEmpty() && line == m_faults.splitAnswerTo;
        if (measuring && line == QLatin1String("*STA?"))
            lateMs = m_faults.lateStatusMs;
    }
    if (observer)
        observer(line);
    // The stray line goes through answerLate after the answer, so it waits behind a delayed answer
    // and keeps the order.
    if (answer)
        answerLate(*answer, split, lateMs);
    if (stray)
        answerLate(*stray, false, 0);
}

void SafetyTesterSim::answerLate(const QString &line, bool split, int lateMs)
{
    // Runs on the simulator's thread only, so m_queue needs no lock. A line goes out at once only
    // with no delay and an empty queue.
    if (lateMs <= 0 && m_queue.isEmpty()) {
        send(line, split);
        return;
    }
    const qint64 due = m_clock.elapsed() + qMax(0, lateMs);
    // The due time is never earlier than the last queued one: a prompt answer arriving behind one
    // due at 500 ms is also due at 500 ms.
    m_queue.append({m_queue.isEmpty() ? due : qMax(due, m_queue.last().dueMs), line, split});
    // Sends whatever is already due, such as a zero-delay line behind a queue that has come due.
    sendDue();
}

int SafetyTesterSim::sendDue()
{
    while (!m_queue.isEmpty()) {
        const qint64 left = m_queue.first().dueMs - m_clock.elapsed();
        if (left > 0)
            return int(left);
        const Queued next = m_queue.takeFirst();
        send(next.line, next.split);
    }
    return -1;
}

// Exact queries come first, then setting read-backs, then readings; anything else is tried as a
// setter. The model picks the HV prefix and the level keywords.
std::optional<QString> SafetyTesterSim::answerFor(const QString &command)
{
    const bool px = m_model == Model::PX2400;
    const QString hv = px ? QStringLiteral("CONF:H5:") : QStringLiteral("CONF:HA:");
    const QString hvRead = px ? QStringLiteral("READ:H5:") : QStringLiteral("READ:HA:");
    const QString hvLevel = px ? QStringLiteral("UNOM") : QStringLiteral("VOLT");
    const QString ecLevel = px ? QStringLiteral("CONF:PW:IMIN") : QStringLiteral("CONF:PW:CURR");

    if (command == QLatin1String("*IDN?")) {
        return m_faults.identification.isEmpty() ? modelName(m_model) + QStringLiteral(",SIM,000001,1.0")
                                                 : m_faults.identification;
    }
    if (command == QLatin1String("*STA?"))
        return status();
    // Stops the measurement and restores only the HV settings; the PW settings stay.
    if (command == QLatin1String("*RST")) {
        m_script.clear();
        resetHv();
        return std::nullopt;
    }
    if (command == QLatin1String("MEAS:PW")) {
        m_script = m_faults.ecScript.isEmpty() ? defaultEcScript() : m_faults.ecScript;
        return std::nullopt;
    }
    if (command == (px ? QLatin1String("MEAS:H5") : QLatin1String("MEAS:HA"))) {
        m_script = m_faults.hvScript.isEmpty() ? defaultHvScript() : m_faults.hvScript;
        return std::nullopt;
    }

    // Read-backs of the settings.
    const bool mangle = m_faults.mangledReadBacks > 0;
    // While mangling is set, each time read-back of either test uses up one.
    if (command == hv + QStringLiteral("TIME?") || command == QLatin1String("CONF:PW:TIME?")) {
        if (mangle)
            --m_faults.mangledReadBacks;
        return settingReadBack(command.startsWith(hv) ? m_settings.hvTime : m_settings.ecTime, 4, mangle);
    }
    if (command == hv + hvLevel + QLatin1Char('?'))
        return settingReadBack(m_settings.hvVoltage, 4, false);
    if (command == hv + QStringLiteral("IMAX?"))
        return settingReadBack(m_settings.hvImax, 4, false);
    if (command == hv + QStringLiteral("UTYP?"))
        return m_settings.hvType;
    if (command == ecLevel + QLatin1Char('?'))
        return settingReadBack(m_settings.ecCurrent, 2, false);
    if (command == QLatin1String("CONF:PW:MODE?"))
        return m_settings.ecMode;

    // Measured values.
    double set = 0;
    // A set current of "10" gives 10.1, which goes out as "10.10"; the voltage is then 10.1 x 45 /
    // 1000, sent as "0.45".
    const double ecCurrent = toNumber(m_settings.ecCurrent, set) ? set * 1.01 : 10.1;
    if (command == QLatin1String("READ:PW:RES?"))
        return reading(m_readings.ecResistance, DefaultResistance);
    if (command == QLatin1String("READ:PW:CURR?"))
        return reading(m_readings.ecCurrent, ecCurrent);
    if (command == QLatin1String("READ:PW:VOLT?"))
        return reading(m_readings.ecVoltage, ecCurrent * DefaultResistance / 1000.0);
    // A set voltage of "1000" reads "1002.00"; an Imax of "1" reads "0.50".
    if (command == hvRead + QStringLiteral("VOLT?"))
        return reading(m_readings.hvVoltage, toNumber(m_settings.hvVoltage, set) ? set + 2 : 0);
    if (command == hvRead + QStringLiteral("CURR?"))
        return reading(m_readings.hvCurrent, toNumber(m_settings.hvImax, set) ? set / 2 : 0.5);

    // Setters answer nothing; a command of the other model is ignored.
    QString head, value;
    splitSetter(command, head, value);
    // Unknown commands and queries match none of these and get no answer. UTYP is taken only as
    // PX2400, so VT6610 keeps "AC"; MODE keeps the text after its 13-character prefix.
    if (head == hv + QStringLiteral("DEF"))
        resetHv();
    else if (head == hv + QStringLiteral("TIME"))
        m_settings.hvTime = value;
    else if (head == hv + hvLevel)
        m_settings.hvVoltage = value;
    else if (head == hv + QStringLiteral("IMAX"))
        m_settings.hvImax = value;
    else if (px && head.startsWith(hv + QStringLiteral("UTYP:")))
        m_settings.hvType = head.mid(hv.size() + 5);
    else if (head == QLatin1String("CONF:PW:TIME"))
        m_settings.ecTime = value;
    else if (head == ecLevel)
        m_settings.ecCurrent = value;
    else if (head.startsWith(QLatin1String("CONF:PW:MODE:")))
        m_settings.ecMode = head.mid(13);
    return std::nullopt;
}

QString SafetyTesterSim::settingReadBack(const QString &text, int width, bool mangle) const
{
    double value = 0;
    const bool number = toNumber(text, value);
    // PX2400 returns non-numbers unchanged and numbers with two decimals: "3" is "3.00", and
    // mangled "4.00".
    if (m_model == Model::PX2400) {
        if (!number)
            return text;
        return twoDecimals(mangle ? value + 1 : value);
    }
    QString shown = text.trimmed();
    // A mangled number gains one ("3" becomes "4"); other text gets a '1' appended.
    if (mangle)
        shown = number ? QString::number(value + 1) : shown + QLatin1Char('1');
    // Zero-padded on the left and cut to width: "3" at width 4 is "0003", while "10000" becomes
    // "1000".
    return shown.rightJustified(width, QLatin1Char('0'), true);
}

QString SafetyTesterSim::status()
{
    int value = m_faults.idleStatus >= 0 ? m_faults.idleStatus : m_model == Model::PX2400 ? PxReady : 0;
    // Each query takes the next status, but the last one stays, so the default PW script answers
    // 64, 16, 128, 128 and so on.
    if (!m_script.isEmpty()) {
        value = m_script.first();
        if (m_script.size() > 1)
            m_script.removeFirst();
    }
    // VT6610 pads to three digits: 64 goes out as "064".
    return m_model == Model::PX2400 ? QString::number(value)
                                    : QString::number(value).rightJustified(3, QLatin1Char('0'));
}

QString SafetyTesterSim::reading(const QString &configured, double fallback) const
{
    return configured.isEmpty() ? twoDecimals(fallback) : configured;
}

void SafetyTesterSim::send(const QString &line, bool split)
{
    int pause = 0;
    QByteArray bytes = line.toLatin1();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The line ending is read under the lock because setFaults can change it from another
        // thread.
        bytes += m_faults.crBeforeLf ? "\r\n" : "\n";
        pause = m_faults.splitPauseMs;
    }
    // A split line goes out in halves: "1000.00\n" is written as two 4-byte parts. The pause
    // blocks this thread, so later commands wait too.
    const int half = split ? int(bytes.size() / 2) : int(bytes.size());
    writeAllNonBlocking(m_pty.master(), bytes.left(half), 200, m_pty.stopFlag());
    if (half < bytes.size()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        writeAllNonBlocking(m_pty.master(), bytes.mid(half), 200, m_pty.stopFlag());
    }
    // The full line is counted, both halves included.
    m_bytesAnswered += bytes.size();
}

void SafetyTesterSim::resetHv()
{
    m_settings.hvTime = QStringLiteral("1");
    m_settings.hvVoltage = QStringLiteral("1000");
    m_settings.hvImax = QStringLiteral("1");
    m_settings.hvType = QStringLiteral("AC");
}

SafetyTesterSim::Model SafetyTesterSim::model() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_model;
}

void SafetyTesterSim::setModel(Model model)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_model = model;
}

SafetyTesterSim::Faults SafetyTesterSim::faults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults;
}

void SafetyTesterSim::setFaults(const Faults &faults)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Restarts the stray count, so strayAt counts matches from here on.
    m_faults = faults;
    m_strayCount = 0;
}

SafetyTesterSim::Readings SafetyTesterSim::readings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readings;
}

void SafetyTesterSim::setReadings(const Readings &readings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_readings = readings;
}

QStringList SafetyTesterSim::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

void SafetyTesterSim::clearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.clear();
}

void SafetyTesterSim::setCommandObserver(std::function<void(const QString &)> observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(observer);
}

} // namespace sim
