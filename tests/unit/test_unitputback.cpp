// Putting a unit back: a scripted unit answers each write and holds what it stores; the table says what it does
// with each register and what the put-back must report.
#include "link/unitputback.h"

#include <QMap>
#include <QtTest>
#include <algorithm>

using namespace UnitPutBack;

namespace {

enum class Does
{
    Store,  // acknowledges and holds the value
    Refuse, // exception 2
    Silent, // no answer
    Drop,   // acknowledges and keeps its old value
    Unread  // acknowledges and stores, but the read-back gets no answer
};

using Rules = QMap<int, Does>;

struct ScriptedUnit
{
    Rules rules;
    QMap<int, int> held;
    QList<TWrite> received;
    QList<int> reads;

    TUnit unit()
    {
        TUnit u;
        u.Write = [this](const TWrite &w) {
            received << w;
            switch (rules.value(w.Register, Does::Store)) {
            case Does::Refuse:
                return TAnswer{512 + 2, QString()};
            case Does::Silent:
                return TAnswer{256, QString()};
            case Does::Drop:
                return TAnswer{0, QString()};
            case Does::Store:
            case Does::Unread:
                held[w.Register] = w.Value;
                return TAnswer{0, QString()};
            }
            return TAnswer{};
        };
        u.Read = [this](int reg) -> std::optional<int> {
            reads << reg;
            if (rules.value(reg) == Does::Unread)
                return std::nullopt;
            return held.value(reg, 9);
        };
        return u;
    }
};

} // namespace

Q_DECLARE_METATYPE(Does)
Q_DECLARE_METATYPE(Rules)

class TestUnitPutBack : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void run_data()
    {
        QTest::addColumn<Rules>("rules");
        QTest::addColumn<QList<int>>("sent");   // registers that reached the unit, in order
        QTest::addColumn<QList<int>>("missed"); // registers reported not written, in order
        QTest::addColumn<QList<int>>("resend"); // registers to send again
        QTest::addColumn<QString>("text");

        const QList<int> all{16, 109, 22, 449};
        QTest::newRow("every write held") << Rules{} << all << QList<int>{} << QList<int>{} << QString();
        QTest::newRow("a refusal is named, the writes after it go out")
            << Rules{{16, Does::Refuse}} << all << QList<int>{16} << QList<int>{}
            << QStringLiteral("16 := 0 (refused, exception 2)");
        QTest::newRow("acknowledged but not held is named")
            << Rules{{22, Does::Drop}} << all << QList<int>{22} << QList<int>{}
            << QStringLiteral("22 := 2 (the unit holds 9)");
        QTest::newRow("silence stops the list, it and the rest are sent again")
            << Rules{{22, Does::Silent}} << QList<int>{16, 109, 22} << QList<int>{22, 449} << QList<int>{22, 449}
            << QStringLiteral("22 := 2 (no answer), 449 := 2 (not sent)");
        QTest::newRow("acknowledged, then unreadable, counts as silence")
            << Rules{{16, Does::Unread}} << QList<int>{16} << QList<int>{16, 109, 22, 449}
            << QList<int>{16, 109, 22, 449}
            << QStringLiteral("16 := 0 (no answer), 109 := **** (not sent), 22 := 2 (not sent), 449 := 2 (not sent)");
        QTest::newRow("a code's echo confirms it")
            << Rules{{109, Does::Drop}} << all << QList<int>{} << QList<int>{} << QString();
        QTest::newRow("a refusal after a silence is never reached")
            << Rules{{16, Does::Silent}, {22, Does::Refuse}} << QList<int>{16} << all << all
            << QStringLiteral("16 := 0 (no answer), 109 := **** (not sent), 22 := 2 (not sent), 449 := 2 (not sent)");
    }
    void run()
    {
        QFETCH(Rules, rules);
        QFETCH(QList<int>, sent);
        QFETCH(QList<int>, missed);
        QFETCH(QList<int>, resend);
        QFETCH(QString, text);
        ScriptedUnit unit;
        unit.rules = rules;
        const TResult result = Run({{16, 0}, {109, 4711}, {22, 2}, {449, 2}}, unit.unit());
        QList<int> received;
        for (const TWrite &w : unit.received)
            received << w.Register;
        QCOMPARE(received, sent);
        QCOMPARE(result.Registers(), missed);
        QList<int> again;
        for (const TWrite &w : result.ToResend())
            again << w.Register;
        QCOMPARE(again, resend);
        QCOMPARE(result.Done(), missed.isEmpty());
        QCOMPARE(result.Text(nullptr), text);
        // A code is never read back, so its value never needs to appear.
        QVERIFY(!unit.reads.contains(109));
    }

    void callerThatCannotSendStopsTheList()
    {
        TUnit unit;
        int writes = 0;
        unit.Write = [&writes](const TWrite &) {
            ++writes;
            return TAnswer{1024, QStringLiteral("the program ends")};
        };
        unit.Read = [](int) { return std::optional<int>(0); };
        const TResult result = Run({{16, 0}, {22, 2}}, unit);
        QCOMPARE(writes, 1);
        QCOMPARE(result.Text(nullptr), QStringLiteral("16 := 0 (the program ends), 22 := 2 (not sent)"));
        QCOMPARE(result.ToResend().size(), 2);
    }

    // A unit silent for a few answers: the caller's wait for the unit rides it out, the write going out again after
    // each wait that saw the unit answer; a wait that did not see it, or a unit that stays silent to the writes
    // past three waits, leaves the write and those after it to be sent again.
    void aMomentsSilenceIsRiddenOut_data()
    {
        QTest::addColumn<int>("silentAnswers"); // answers of register 16 (write or read-back) that do not come
        QTest::addColumn<bool>("unitAnswers");  // what each wait for the unit sees
        QTest::addColumn<int>("writesOf16");
        QTest::addColumn<QList<int>>("resend");
        QTest::addColumn<int>("waitsMade");
        QTest::newRow("one silent write") << 1 << true << 2 << QList<int>{} << 1;
        QTest::newRow("three silent writes") << 3 << true << 4 << QList<int>{} << 3;
        QTest::newRow("four: the waits are bounded") << 4 << true << 4 << QList<int>{16, 22} << 3;
        QTest::newRow("the wait does not see the unit") << 1 << false << 1 << QList<int>{16, 22} << 1;
    }
    void aMomentsSilenceIsRiddenOut()
    {
        QFETCH(int, silentAnswers);
        QFETCH(bool, unitAnswers);
        QFETCH(int, writesOf16);
        QFETCH(QList<int>, resend);
        QFETCH(int, waitsMade);
        ScriptedUnit scripted;
        TUnit unit = scripted.unit();
        int silent = silentAnswers;
        const auto write = unit.Write;
        unit.Write = [&](const TWrite &w) {
            if (w.Register == 16 && silent > 0) {
                --silent;
                scripted.received << w;
                return TAnswer{256, QString()};
            }
            return write(w);
        };
        int waits = 0;
        unit.WaitForUnit = [&] {
            ++waits;
            return unitAnswers;
        };
        const TResult result = Run({{16, 0}, {22, 2}}, unit);
        QCOMPARE(int(std::count(scripted.received.cbegin(), scripted.received.cend(), TWrite{16, 0})), writesOf16);
        QList<int> again;
        for (const TWrite &w : result.ToResend())
            again << w.Register;
        QCOMPARE(again, resend);
        QCOMPARE(result.Done(), resend.isEmpty());
        QCOMPARE(waits, waitsMade);
    }

    // What a put-back left unanswered is kept, and sent again until the unit holds it; what the unit refused is final.
    void keptWritesAreSentAgainUntilHeld()
    {
        ScriptedUnit scripted;
        scripted.rules = {{16, Does::Refuse}, {22, Does::Silent}};
        TKeptWrites kept;
        QVERIFY(!kept.Keep(Run({{16, 0}, {22, 2}, {449, 2}}, scripted.unit())));
        QCOMPARE(kept.Text(nullptr), QStringLiteral("22 := 2, 449 := 2"));
        const auto send = [&scripted](const QList<TWrite> &W) { return Run(W, scripted.unit()); };
        QVERIFY(!kept.Resend(send));
        QCOMPARE(kept.Writes().size(), 2);
        scripted.rules.remove(22);
        scripted.received.clear();
        QVERIFY(kept.Resend(send));
        QVERIFY(kept.Empty());
        QVERIFY(kept.LastResend().Done());
        QCOMPARE(scripted.received, (QList<TWrite>{{22, 2}, {449, 2}}));
        QCOMPARE(scripted.held.value(22), 2);
    }

    // The port came back before the second write: another unit behind it gets none of the rest, and nothing is kept
    // to be sent to it later; a unit that cannot be told yet is waited for as silence is.
    void anotherUnitOnThePortGetsNothing_data()
    {
        QTest::addColumn<QList<int>>("answers"); // SameUnit's answers before each write: 0 same, 1 other, 2 unknown
        QTest::addColumn<QList<int>>("sent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("resend");
        QTest::newRow("another unit from the second write on")
            << QList<int>{0, 1} << QList<int>{16}
            << QStringLiteral("22 := 2 (not sent: another), 449 := 2 (not sent: another)") << 0;
        QTest::newRow("not known once, then the same")
            << QList<int>{2, 0, 0, 0} << QList<int>{16, 22, 449} << QString() << 0;
        QTest::newRow("not known, and no wait sees the unit")
            << QList<int>{2} << QList<int>{}
            << QStringLiteral("16 := 0 (no answer), 22 := 2 (not sent), 449 := 2 (not sent)") << 3;
    }
    void anotherUnitOnThePortGetsNothing()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QList<int>, sent);
        QFETCH(QString, text);
        QFETCH(int, resend);
        ScriptedUnit scripted;
        TUnit unit = scripted.unit();
        int asked = 0;
        unit.SameUnit = [&] {
            const int a = answers.value(asked++, 0);
            return a == 1 ? TSameUnit{TSameUnit::TIs::Other, QStringLiteral("another")}
                          : TSameUnit{a == 2 ? TSameUnit::TIs::Unknown : TSameUnit::TIs::Same, QString()};
        };
        unit.WaitForUnit = [&] { return answers.size() > 1; };
        const TResult result = Run({{16, 0}, {22, 2}, {449, 2}}, unit);
        QList<int> received;
        for (const TWrite &w : scripted.received)
            received << w.Register;
        QCOMPARE(received, sent);
        QCOMPARE(result.Text(nullptr), text);
        QCOMPARE(int(result.ToResend().size()), resend);
    }

    void negativeValueIsHeldAsItsRegisterWord()
    {
        ScriptedUnit unit;
        unit.rules[30] = Does::Drop;
        unit.held[30] = 65531; // the same 16 bits as -5, read unsigned
        QVERIFY(Run({{30, -5}}, unit.unit()).Done());
        unit.held[30] = 65530;
        QVERIFY(!Run({{30, -5}}, unit.unit()).Done());
    }
};

QTEST_GUILESS_MAIN(TestUnitPutBack)
#include "test_unitputback.moc"
