#include "datalogobserver.h"

void TDatalogObserver::Add(const QString &Name, const PNotifyEvent &Handler)
{
    if (Contains(Name))
        throw DuplicateError();
    m_handlers.append({Name, Handler});
}

void TDatalogObserver::Remove(const QString &Name)
{
    for (int i = 0; i < m_handlers.size(); ++i) {
        if (m_handlers.at(i).name == Name) {
            m_handlers.removeAt(i);
            return;
        }
    }
}

bool TDatalogObserver::Contains(const QString &Name) const
{
    for (const Entry &e : m_handlers) {
        if (e.name == Name)
            return true;
    }
    return false;
}

QStringList TDatalogObserver::Notify(const QString &Line)
{
    QStringList failures;
    // A copy: a handler may subscribe or unsubscribe while the line goes round.
    const QVector<Entry> handlers = m_handlers;
    for (const Entry &e : handlers) {
        try {
            if (e.handler)
                e.handler(this, Line);
        } catch (const std::exception &ex) {
            failures << e.name + QStringLiteral(": ") + QString::fromUtf8(ex.what());
        }
    }
    return failures;
}
