#pragma once
// Hands every datalog line to the windows that subscribed to it by name.

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <stdexcept>

class TDatalogObserver;

// A subscriber's handler: (the observer, the datalog line).
using PNotifyEvent = std::function<void(TDatalogObserver *Sender, const QString &Line)>;

class TDatalogObserver
{
public:
    class DuplicateError : public std::runtime_error
    {
    public:
        DuplicateError() : std::runtime_error("Duplicates not allowed") {}
    };

    // Names are compared exactly, case included. A name given twice throws DuplicateError and the first stays.
    // There is no unsubscribe: subscribers live as long as the program.
    void Subscribe(const QString &Name, const PNotifyEvent &Handler);
    // Calls every handler once, in the order they subscribed. A handler that throws does not keep the line from
    // the handlers after it; "name: message" of each one that threw is returned.
    QStringList NotifyAll(const QString &Line);

private:
    struct Entry
    {
        QString name;
        PNotifyEvent handler;
    };
    QVector<Entry> m_handlers;
};
