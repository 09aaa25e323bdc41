/*
 * Keeps named handlers in subscription order and passes each datalog line to all of them. What a
 * failing handler throws is collected instead of escaping.
 */
#include "datalogobserver.h"

void TDatalogObserver::Subscribe(const QString &Name, const PNotifyEvent &Handler)
{
    for (const Entry &e : std::as_const(m_handlers)) {
        if (e.name == Name)
            throw DuplicateError();
    }
    m_handlers.append({Name, Handler});
}

QStringList TDatalogObserver::NotifyAll(const QString &Line)
{
    QStringList failures;
    // A copy: a handler may subscribe another one while the line goes round.
    const QVector<Entry> handlers = m_handlers;
    for (const Entry &e : handlers) {
        try {
            // An empty handler is skipped and does not count as a failure.
            if (e.handler)
                e.handler(this, Line);
        } catch (const std::exception &ex) {
            failures << e.name + QStringLiteral(": ") + QString::fromUtf8(ex.what());
        } catch (...) {
            failures << e.name + QStringLiteral(": unknown error");
        }
    }
    return failures;
}
