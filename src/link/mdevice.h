#pragma once
// One device of the loaded profile and the list that owns them.

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

namespace platform {
class StringGrid;
}

class TMDevice
{
public:
    TMDevice();
    ~TMDevice();
    TMDevice(const TMDevice &) = delete;
    TMDevice &operator=(const TMDevice &) = delete;

    bool Enabled = false;
    QString Name;
    QStringList ReadRequests;  // request records, key order
    QStringList WriteRequests; // request records, key order
    // Answer texts by read position: entry k belongs to the k-th read request and is empty until that request has
    // answered. Requests that are not the device's own (the error log's) keep their answers at their slot.
    QStringList Results;
    // The poll cycle in which each answer came; -1 once its request has failed since (its text stays as the last
    // answer, but it belongs to no cycle). With it the result code of that failure, 0 after an answer.
    QVector<int> AnswerCycles;
    QVector<int> AnswerFailures;
    std::vector<std::unique_ptr<platform::StringGrid>> Grids; // one per read request
    int ErrorCount = 0;
    QString LastWriteAnswer; // a write's answer, kept apart so it never takes a read's place

    // Position of record among the read requests; -1 when it is none of them.
    int ReadPosition(const QString &record) const;
    // Stores text, received in cycle, at position, growing Results with empty entries as needed. False for an
    // unusable position.
    bool StoreAnswer(int position, const QString &text, int cycle = -1);
    // The request at position failed with result: its last answer belongs to no cycle any more.
    void MarkStale(int position, int result);
    // The result code of a read request that has failed since its last answer; 0 when none has.
    int ReadFailure() const;
    // The answer of the k-th read request; empty when it has none yet.
    QString ReadAnswer(int k) const;
    // True when every read request has an answer received in cycle (a device without read requests always has).
    bool HasAllReadAnswers(int cycle) const;
    // The answers of the read requests concatenated in read order (what a datalog line takes).
    QString ReadAnswersText() const;
    // Every stored answer concatenated in position order (the error log's reading).
    QString AllAnswersText() const;
};

// Owns its devices; the index of a device is its position in the profile.
class TMDeviceList
{
public:
    int Count() const { return int(m_items.size()); }
    // Throws AppTools::ListIndexError for an index outside the list.
    TMDevice *GetItem(int index);
    // Through a list held read-only (the link's, seen from outside it) the device is read-only too.
    const TMDevice *GetItem(int index) const;
    TMDevice *Add(std::unique_ptr<TMDevice> device);
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TMDevice>> m_items;
};
