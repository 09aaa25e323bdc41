// The controller's nodes as the tests and the demo set them up: registers, files, identification, flash, clock,
// error log and live values.
#include "simcontroller.h"

#include "nodestate.h"
#include "seedfiles.h"

#include <cmath>

namespace sim {

// Callers must hold m_mutex. A missing node is created on demand with the current default
// identification, so a later setDefaultIdentification does not reach it. The 1..247 range check
// belongs to the callers.
NodeState &SimController::nodeLocked(int node)
{
    // operator[] inserts an empty slot for an unknown address, which the check below fills; an
    // existing node is returned as it is, keeping its registers, flash and log.
    auto &slot = m_nodes[node];
    if (!slot)
        slot = std::make_unique<NodeState>(node, m_defaultIdentification);
    return *slot;
}

// Lookup that never creates, so readers and queries leave the node set unchanged; null when the
// address is absent.
const NodeState *SimController::findLocked(int node) const
{
    const auto it = m_nodes.find(node);
    return it == m_nodes.end() ? nullptr : it->second.get();
}

// Address 0 and addresses above 247 are ignored without notice; adding an existing node keeps its
// state.
void SimController::addNode(int node)
{
    if (node < 1 || node > 247)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    nodeLocked(node);
}

// Erasing an absent address does nothing; otherwise the node's whole state goes with it.
void SimController::removeNode(int node)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nodes.erase(node);
}

bool SimController::hasNode(int node) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return findLocked(node) != nullptr;
}

// std::map keeps its keys sorted, so the list comes out in ascending address order.
QList<int> SimController::nodes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<int> list;
    for (const auto &entry : m_nodes)
        list.append(entry.first);
    return list;
}

void SimController::mapRegisters(int node, RegisterKind kind, int first, int count, quint16 value)
{
    if (node < 1 || node > 247)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    nodeLocked(node).map(kind, first, count, value, true);
}

bool SimController::isMapped(int node, RegisterKind kind, int reg) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const NodeState *n = findLocked(node);
    return n && n->isMapped(kind, reg);
}

void SimController::setPermissive(int node, bool on)
{
    if (node < 1 || node > 247)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    nodeLocked(node).setPermissive(on);
}

// 0 for an unknown node is indistinguishable from a stored 0; hasNode or isMapped tells them
// apart.
quint16 SimController::holding(int node, int reg) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const NodeState *n = findLocked(node);
    return n ? n->holding(reg) : 0;
}

void SimController::setHolding(int node, int reg, quint16 value)
{
    if (node < 1 || node > 247)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    nodeLocked(node).setHolding(reg, value);
}

quint16 SimController::input(int node, int reg) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const NodeState *n = findLocked(node);
    return n ? n->input(reg) : 0;
}

void SimController::setInput(int node, int reg, quint16 value)
{
    if (node < 1 || node > 247)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    nodeLocked(node).setInput(reg, value);
}

// The file is read before the lock is taken, so a bad profile changes nothing and leaves warnings
// untouched. Listed nodes are created even when no range names them.
bool SimController::loadProfile(const QString &path, QString *error, QStringList *warnings)
{
    ProfileSeed seed;
    if (!readProfileSeed(path, seed, error))
        return false;
    if (warnings)
        *warnings = seed.warnings;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int node : seed.nodes)
        nodeLocked(node);
    for (const RegisterRange &r : seed.ranges)
        nodeLocked(r.node).map(r.kind, r.first, r.count, 0, true);
    // The seed counts registers and each entry takes two words, so 40 registers give 20 entries;
    // an odd count drops its last word.
    if (seed.hasErrorLog)
        nodeLocked(seed.errorLog.node).setErrorLogBlock(seed.errorLog.first, seed.errorLog.count / 2);
    return true;
}

// Every line is parsed before the lock, so a failed read stores nothing; values are then applied
// in file order, creating nodes as needed.
bool SimController::loadRegisterFile(const QString &path, QString *error)
{
    QVector<RegisterValue> values;
    if (!readRegisterFile(path, values, error))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const RegisterValue &v : values)
        nodeLocked(v.node).setValue(v.kind, v.reg, v.value);
    return true;
}

QByteArray SimController::defaultIdentification()
{
    return QByteArray::fromHex("0000000401070258");
}

// Whitespace around the text is tolerated. Each character is checked because fromHex would skip
// non-hex characters silently. " 0000000401070258 " gives 8 bytes; 15 digits or a 'g' give an
// empty array.
QByteArray SimController::parseIdentification(const QString &text)
{
    const QString hex = text.trimmed();
    if (hex.size() != 16)
        return QByteArray();
    for (QChar c : hex) {
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
            return QByteArray();
    }
    return QByteArray::fromHex(hex.toLatin1());
}

// Copied into a node only when nodeLocked creates it; existing nodes keep theirs. The length is
// not checked here.
void SimController::setDefaultIdentification(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultIdentification = bytes;
}

void SimController::setIdentification(int node, const QByteArray &bytes)
{
    if (node < 1 || node > 247)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    nodeLocked(node).setIdentification(bytes);
}

QByteArray SimController::identification(int node) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const NodeState *n = findLocked(node);
    return n ? n->identification() : QByteArray();
}

void SimController::setServerId(int node, quint8 id)
{
    if (node < 1 || node > 247)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    nodeLocked(node).setServerId(id);
}

quint16 SimController::unlockValue() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unlockValue;
}

// One value shared by every node.
void SimController::setUnlockValue(quint16 value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unlockValue = value;
}

QVector<quint16> SimController::flashArea(int node, int area) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const NodeState *n = findLocked(node);
    return n ? n->flashArea(area) : QVector<quint16>();
}

void SimController::setFlashArea(int node, int area, const QVector<quint16> &values)
{
    if (node < 1 || node > 247)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    nodeLocked(node).setFlashArea(area, values);
}

bool SimController::transferOpen(int node) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const NodeState *n = findLocked(node);
    return n && n->transferOpen();
}

QDateTime SimController::clock(int node) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const NodeState *n = findLocked(node);
    return n ? n->clock() : QDateTime();
}

void SimController::setClock(int node, const QDateTime &time)
{
    if (node < 1 || node > 247)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    nodeLocked(node).setClock(time);
}

void SimController::setErrorLogBlock(int node, int firstRegister, int entries)
{
    if (node < 1 || node > 247)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    nodeLocked(node).setErrorLogBlock(firstRegister, entries);
}

// Unlike the setters, this never creates the node: false for an unknown address, otherwise
// whatever the node returns.
bool SimController::addErrorLogEntry(int node, const QDateTime &time, int errorNumber, bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_nodes.find(node);
    return it != m_nodes.end() && it->second->addErrorLogEntry(time, errorNumber, on);
}

void SimController::clearErrorLog(int node)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_nodes.find(node);
    if (it != m_nodes.end())
        it->second->clearErrorLog();
}

// Static wrappers, so tests can build the expected log words without a controller.
quint16 SimController::errorLogDateWord(const QDate &date)
{
    return NodeState::errorLogDateWord(date);
}

quint16 SimController::errorLogStateWord(const QTime &time, int errorNumber, bool on)
{
    return NodeState::errorLogStateWord(time, errorNumber, on);
}

// Reseeds the single generator that both addDrift phases and live steps draw from. To repeat a
// run, reseed, then add drifts and step in the same order.
void SimController::setSeed(quint32 seed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_random.seed(seed);
}

// Each call takes one draw, a phase in [0, 2π), so adding or reordering drifts changes every later
// random value.
void SimController::addDrift(int node, RegisterKind kind, int reg, const Drift &drift)
{
    if (node < 1 || node > 247)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::uniform_real_distribution<double> phase(0.0, 2 * M_PI);
    nodeLocked(node).addDrift(kind, reg, drift, phase(m_random));
}

// The model's step and write then run under m_mutex and must not call back into the controller.
void SimController::setLiveModel(int node, std::shared_ptr<LiveModel> model)
{
    if (node < 1 || node > 247)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    nodeLocked(node).setLiveModel(std::move(model));
}

void SimController::stepLive(double seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    stepLiveLocked(seconds);
}

// Zero or negative steps advance nothing and take no random draws. Nodes get the running total and
// the step, in ascending address order from one generator. That order is part of the determinism:
// two steps of 0.5 leave liveTime at 1.0, with each node stepped twice.
void SimController::stepLiveLocked(double seconds)
{
    if (seconds <= 0)
        return;
    m_liveTime += seconds;
    for (auto &entry : m_nodes)
        entry.second->stepLive(m_liveTime, seconds, m_random);
}

// A tick of 0 means stopped, so when on, tickMs is raised to at least 1; a scale that is not
// positive falls back to 1.0. For example, (true, 0, -2) runs with 1 ms ticks at scale 1.0. wake()
// comes after the lock is released so the thread can take it at once.
void SimController::setLiveRunning(bool on, int tickMs, double timeScale)
{
    {
        // Under the lock the thread steps in: once this returns, no step of the old setting comes any more.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_liveScale = timeScale > 0 ? timeScale : 1.0;
        m_liveTickMs = on ? qMax(tickMs, 1) : 0;
    }
    wake();
}

// The sum of all positive steps, whether taken by stepLive or by the thread.
double SimController::liveTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_liveTime;
}

} // namespace sim
