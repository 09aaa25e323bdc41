/*
 * Holds one profile device's requests and its answer state by position, plus a list that owns the
 * devices. Results, AnswerCycles and AnswerFailures run in parallel by position: StoreAnswer grows
 * all three and records a fresh answer, and MarkStale detaches an answer from its cycle after a
 * failure. The readers walk only as many positions as there are read requests.
 */
#include "mdevice.h"

#include "apptools.h"
#include "platform/stringgrid.h"

namespace {
// Slots come from key positions (at most a few hundred); anything far beyond is a broken request, not a reason to
// grow a list by millions of entries.
constexpr int MaxResultPosition = 65535;
} // namespace

TMDevice::TMDevice() = default;
TMDevice::~TMDevice() = default;

int TMDevice::ReadPosition(const QString &record) const
{
    return int(ReadRequests.indexOf(record));
}

bool TMDevice::StoreAnswer(int position, const QString &text, int cycle)
{
    if (position < 0 || position > MaxResultPosition)
        return false;
    // All three vectors grow to the same length so a position is valid in each; e.g. position 2 on
    // empty vectors adds entries 0 to 2 as "", -1 and 0.
    while (Results.size() <= position)
        Results.append(QString());
    while (AnswerCycles.size() <= position)
        AnswerCycles.append(-1);
    while (AnswerFailures.size() <= position)
        AnswerFailures.append(0);
    Results[position] = text;
    AnswerCycles[position] = cycle;
    AnswerFailures[position] = 0;
    return true;
}

void TMDevice::MarkStale(int position, int result)
{
    if (position < 0 || position > MaxResultPosition)
        return;
    while (AnswerFailures.size() <= position)
        AnswerFailures.append(0);
    // AnswerCycles is not grown here, because value(k, -1) already reads a missing entry as no
    // cycle.
    if (position < AnswerCycles.size())
        AnswerCycles[position] = -1;
    AnswerFailures[position] = result;
}

int TMDevice::ReadFailure() const
{
    for (int k = 0; k < ReadRequests.size(); ++k) {
        // The first read request that has failed since its answer wins, in read order.
        if (AnswerFailures.value(k) != 0)
            return AnswerFailures.value(k);
    }
    return 0;
}

QString TMDevice::ReadAnswer(int k) const
{
    return k >= 0 && k < Results.size() ? Results.at(k) : QString();
}

bool TMDevice::HasAllReadAnswers(int cycle) const
{
    for (int k = 0; k < ReadRequests.size(); ++k) {
        // A stale answer has cycle -1, so it fails the check even though its text is still stored.
        if (ReadAnswer(k).isEmpty() || AnswerCycles.value(k, -1) != cycle)
            return false;
    }
    return true;
}

QString TMDevice::ReadAnswersText() const
{
    QString text;
    for (int k = 0; k < ReadRequests.size(); ++k)
        text += ReadAnswer(k);
    return text;
}

QString TMDevice::AllAnswersText() const
{
    return Results.join(QString());
}

const TMDevice *TMDeviceList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw AppTools::ListIndexError(
            QStringLiteral("Device index %1 out of bounds (%2 devices)").arg(index).arg(Count()));
    return m_items[size_t(index)].get();
}

TMDevice *TMDeviceList::GetItem(int index)
{
    // The non-const overload calls the const one so the bounds check lives in one place.
    return const_cast<TMDevice *>(std::as_const(*this).GetItem(index));
}

TMDevice *TMDeviceList::Add(std::unique_ptr<TMDevice> device)
{
    m_items.push_back(std::move(device));
    return m_items.back().get();
}
