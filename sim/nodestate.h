#pragma once
// One simulated controller node: its register map, the protected flash areas behind registers 438/180/179, the clock,
// the error log and its live values. Not thread-safe: SimController holds its lock around every use.

#include "simtypes.h"

#include <QDateTime>
#include <map>
#include <memory>
#include <vector>

namespace sim {

class NodeState : public RegisterAccess
{
public:
    // Fixed registers of the controller.
    static constexpr int TransferRegister = 179; // 1 opens a transfer of the selected area, 2 commits it
    static constexpr int AreaRegister = 180;
    static constexpr int UnlockRegister = 438;
    static constexpr int ClockFirstRegister = 451; // minute, hour, weekday, day, month, year - 2000
    static constexpr int HoursFirstRegister = 470;
    static constexpr int HoursCount = 37;
    static constexpr int FlashWindowStart = 20000; // holding registers that show the open flash area
    static constexpr int FlashWindowSize = 2048;

    NodeState(int address, const QByteArray &identification);

    int address() const { return m_address; }

    // Executes a request PDU (function code and data, no address, no CRC) and returns the reply PDU, an exception
    // reply for a request the map refuses.
    QByteArray execute(const QByteArray &pdu, quint16 unlockValue);

    void map(RegisterKind kind, int first, int count, quint16 value, bool keepExisting);
    bool isMapped(RegisterKind kind, int reg) const;
    quint16 value(RegisterKind kind, int reg) const;
    void setValue(RegisterKind kind, int reg, quint16 value);
    void setPermissive(bool on) { m_permissive = on; }

    // RegisterAccess, for live models: setting maps the register.
    quint16 holding(int reg) const override { return value(RegisterKind::Holding, reg); }
    void setHolding(int reg, quint16 v) override { setValue(RegisterKind::Holding, reg, v); }
    quint16 input(int reg) const override { return value(RegisterKind::Input, reg); }
    void setInput(int reg, quint16 v) override { setValue(RegisterKind::Input, reg, v); }

    QByteArray identification() const { return m_identification; }
    // At most 250 bytes fit the answer's byte count.
    void setIdentification(const QByteArray &bytes) { m_identification = bytes.left(250); }
    quint8 serverId() const { return m_serverId; }
    void setServerId(quint8 id) { m_serverId = id; }

    QVector<quint16> flashArea(int area) const;
    void setFlashArea(int area, const QVector<quint16> &values);
    bool transferOpen() const { return m_openArea >= 0; }
    bool unlocked() const { return m_unlocked; }

    // Invalid when the clock registers hold no valid date and time.
    QDateTime clock() const;
    void setClock(const QDateTime &time);
    void advanceClock(double seconds);

    void setErrorLogBlock(int firstRegister, int entries);
    // Fills the first free entry; a full log drops its oldest entry. False without an error-log block.
    bool addErrorLogEntry(const QDateTime &time, int errorNumber, bool on);
    void clearErrorLog();
    static quint16 errorLogDateWord(const QDate &date);
    static quint16 errorLogStateWord(const QTime &time, int errorNumber, bool on);

    void addDrift(RegisterKind kind, int reg, const Drift &drift, double phase);
    void setLiveModel(std::shared_ptr<LiveModel> model) { m_model = std::move(model); }
    void stepLive(double time, double dt, std::mt19937 &random);

    // Fault bookkeeping, kept with the node so that it goes with it.
    Fault persistentFault;
    int failCount = 0;
    Fault failFault;

private:
    QByteArray readRegisters(const QByteArray &pdu, RegisterKind kind);
    QByteArray writeSingle(const QByteArray &pdu, quint16 unlockValue);
    QByteArray writeMultiple(const QByteArray &pdu, quint16 unlockValue);
    QByteArray reportServerId() const;
    bool inWindow(int first, int count) const;
    bool touchesWindow(int first, int count) const;
    quint8 checkWritable(int first, int count) const;
    quint8 writeHolding(int reg, quint16 value, quint16 unlockValue);
    quint8 transferCommand(quint16 command);
    void closeTransfer();
    void seedFixedRegisters();

    int m_address;
    std::map<int, quint16> m_holding;
    std::map<int, quint16> m_input;
    bool m_permissive = false;
    QByteArray m_identification;
    quint8 m_serverId;

    std::map<int, QVector<quint16>> m_areas;
    bool m_unlocked = false;
    int m_openArea = -1;
    QVector<quint16> m_staging;

    int m_errorLogStart = -1;
    int m_errorLogEntries = 0;
    double m_clockCarry = 0;

    struct DriftState
    {
        RegisterKind kind;
        int reg;
        Drift drift;
        double phase;
        double walk;
    };
    std::vector<DriftState> m_drifts;
    std::shared_ptr<LiveModel> m_model;
};

} // namespace sim
