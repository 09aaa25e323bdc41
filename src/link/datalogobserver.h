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

    // Names are compared exactly, case included. A name given twice throws DuplicateError.
    void Add(const QString &Name, const PNotifyEvent &Handler);
    void Remove(const QString &Name);
    bool Contains(const QString &Name) const;
    int Count() const { return int(m_handlers.size()); }
    // Calls every handler in the order they subscribed. A handler that throws does not keep the line from the
    // handlers after it; the names of those that threw are returned with their messages.
    QStringList Notify(const QString &Line);

private:
    struct Entry
    {
        QString name;
        PNotifyEvent handler;
    };
    QVector<Entry> m_handlers;
};
