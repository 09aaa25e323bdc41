// The datalog observer: subscription by exact name, every handler once per line in subscription order, and a
// handler that throws keeps the line from no one after it.
#include "link/datalogobserver.h"

#include <QTest>

class TestDatalogObserver : public QObject
{
    Q_OBJECT

private slots:
    // The rows show that names are compared exactly: only the identical "PIView" is refused, while
    // a different case or a trailing blank counts as a new name.
    void duplicateNameIsRefused_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("refused");
        QTest::newRow("same name") << "PIView" << true;
        QTest::newRow("other case") << "piview" << false;
        QTest::newRow("trailing blank") << "PIView " << false;
    }
    void duplicateNameIsRefused()
    {
        QFETCH(QString, second);
        QFETCH(bool, refused);
        TDatalogObserver observer;
        QStringList calls;
        observer.Subscribe(QStringLiteral("PIView"), [&](TDatalogObserver *, const QString &) { calls << "first"; });
        QString message;
        // When Subscribe does not throw, message stays empty, so the expected text for an accepted
        // name is an empty string.
        try {
            observer.Subscribe(second, [&](TDatalogObserver *, const QString &) { calls << "second"; });
        } catch (const TDatalogObserver::DuplicateError &e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, refused ? QStringLiteral("Duplicates not allowed") : QString());
        // NotifyAll returns the list of handler failures, and it is empty here. The calls then
        // show whether the refused handler was left out, so a refusal subscribes nothing.
        QVERIFY(observer.NotifyAll(QStringLiteral("0;")).isEmpty());
        QCOMPARE(calls, refused ? QStringList{"first"} : QStringList({"first", "second"}));
    }

    void everyHandlerOnceInOrder()
    {
        TDatalogObserver observer;
        QStringList calls;
        // The names are neither sorted nor in case order, so the calls can only match if handlers
        // run in subscription order.
        for (const char *name : {"graph", "PIView", "alpha"}) {
            observer.Subscribe(QLatin1String(name),
                               [&calls, &observer, name](TDatalogObserver *sender, const QString &line) {
                                   // Each handler receives the observer that notifies it as the
                                   // sender.
                                   QCOMPARE(sender, &observer);
                                   calls << QLatin1String(name) + QLatin1Char('=') + line;
                               });
        }
        QVERIFY(observer.NotifyAll(QStringLiteral("0;14-03-2025;12:00:00;12;")).isEmpty());
        // A second line goes to all three handlers again, once each, after every handler has
        // finished the first line.
        observer.NotifyAll(QStringLiteral("1;"));
        QCOMPARE(calls, QStringList({"graph=0;14-03-2025;12:00:00;12;", "PIView=0;14-03-2025;12:00:00;12;",
                                     "alpha=0;14-03-2025;12:00:00;12;", "graph=1;", "PIView=1;", "alpha=1;"}));
    }

    void throwingHandlerDoesNotStopTheLine()
    {
        TDatalogObserver observer;
        QStringList calls;
        observer.Subscribe("a", [&](TDatalogObserver *, const QString &) { calls << "a"; });
        // One handler throws a standard exception and the next throws a bare int, so both kinds of
        // failure are covered.
        observer.Subscribe("b", [&](TDatalogObserver *, const QString &) {
            calls << "b";
            throw std::runtime_error("list index out of bounds");
        });
        observer.Subscribe("c", [&](TDatalogObserver *, const QString &) {
            calls << "c";
            throw 42;
        });
        observer.Subscribe("d", [&](TDatalogObserver *, const QString &) { calls << "d"; });
        const QStringList failures = observer.NotifyAll(QStringLiteral("0;"));
        // The handler after the two that throw still gets the line, and the line still goes to
        // every handler in order.
        QCOMPARE(calls, QStringList({"a", "b", "c", "d"}));
        // A failure is reported as the handler's name, ": " and the exception's what() text, or
        // "unknown error" for a throw that is not a standard exception.
        QCOMPARE(failures, QStringList({"b: list index out of bounds", "c: unknown error"}));
    }

    // A handler that subscribes another one while a line goes round: the new one takes the lines after it.
    void subscribingWhileNotifying()
    {
        TDatalogObserver observer;
        QStringList calls;
        observer.Subscribe("first", [&](TDatalogObserver *sender, const QString &line) {
            calls << "first " + line;
            // The handler subscribes "late" only on the first line. On the second line Subscribe
            // would refuse the repeated name.
            if (line == QLatin1String("0;"))
                sender->Subscribe("late", [&](TDatalogObserver *, const QString &l) { calls << "late " + l; });
        });
        observer.NotifyAll(QStringLiteral("0;"));
        observer.NotifyAll(QStringLiteral("1;"));
        // "late" is missing for "0;" although it was subscribed during that round. A handler added
        // mid-line starts with the next line.
        QCOMPARE(calls, QStringList({"first 0;", "first 1;", "late 1;"}));
    }
};

QTEST_GUILESS_MAIN(TestDatalogObserver)
#include "test_datalogobserver.moc"
