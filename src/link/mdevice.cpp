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

bool TMDevice::StoreAnswer(int position, const QString &text)
{
    if (position < 0 || position > MaxResultPosition)
        return false;
    while (Results.size() <= position)
        Results.append(QString());
    Results[position] = text;
    return true;
}

QString TMDevice::ReadAnswer(int k) const
{
    return k >= 0 && k < Results.size() ? Results.at(k) : QString();
}

bool TMDevice::HasAllReadAnswers() const
{
    for (int k = 0; k < ReadRequests.size(); ++k) {
        if (ReadAnswer(k).isEmpty())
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

TMDevice *TMDeviceList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw AppTools::ListIndexError(
            QStringLiteral("Device index %1 out of bounds (%2 devices)").arg(index).arg(Count()));
    return m_items[size_t(index)].get();
}

TMDevice *TMDeviceList::Add(std::unique_ptr<TMDevice> device)
{
    m_items.push_back(std::move(device));
    return m_items.back().get();
}
