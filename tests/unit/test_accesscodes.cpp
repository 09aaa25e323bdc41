// The PC-tool access codes: the sample's settings open what the delivered codes open, an entry that is not of the
// derived form matches nothing, an old SHA-256 entry asks for renewal, and the script's entries match their code.
#include "mainwindow/accesscodes.h"
#include "platform/inifile.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using AccessCodes::TAccess;

// Each _data slot fills rows that QtTest runs through its like-named slot once each, fetching the
// columns with QFETCH.
class TestAccessCodes : public QObject
{
    Q_OBJECT
private slots:
    // Each delivered code opens its own entry of the sample (one derivation each: the sample's entries are slow).
    void sampleCodes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<TAccess>("access");
        // Row name, typed code and the level that code is expected to open.
        QTest::newRow("lantern") << "lantern" << TAccess::Factory;
        QTest::newRow("harbour") << "harbour" << TAccess::Service;
        QTest::newRow("blackbirds") << "blackbirds" << TAccess::MainWindow;
    }

    void sampleCodes()
    {
        QFETCH(QString, typed);
        QFETCH(TAccess, access);
        // KeyName gives the key of the level's entry in the sample's [PCToolAccess] section.
        const QString entry = platform::IniFile(QStringLiteral(KORVEL_SAMPLE_DIR "/cfg/system_demo.inn"))
                                  .readString(QStringLiteral("PCToolAccess"), AccessCodes::KeyName(access));
        QCOMPARE(AccessCodes::FormOf(entry), AccessCodes::TEntryForm::Derived);
        // The sample's entries must use the default iteration count, not the quick one the other
        // tests write.
        QVERIFY(entry.startsWith(QStringLiteral("pbkdf2-sha256:%1:").arg(AccessCodes::DefaultIterations)));
        QVERIFY(AccessCodes::Matches(entry, typed));
    }

    // The whole check over a file of quick entries: the first match wins, other text opens nothing. A code that
    // two levels share opens the first of them in the file's order (Factory, Service, main window).
    void checkOfAFile_data()
    {
        // The three codes are written in the order of accesses[] below: FactoryCode, ServiceCode,
        // MainWindowCode.
        QTest::addColumn<QStringList>("codes"); // FactoryCode, ServiceCode, MainWindowCode
        QTest::addColumn<QString>("typed");
        QTest::addColumn<TAccess>("access");
        const QStringList delivered{"lantern", "harbour", "blackbirds"};
        QTest::newRow("lantern") << delivered << "lantern" << TAccess::Factory;
        QTest::newRow("harbour") << delivered << "harbour" << TAccess::Service;
        QTest::newRow("blackbirds") << delivered << "blackbirds" << TAccess::MainWindow;
        // Typed text is compared as it is: a capital letter or a trailing blank matches no entry,
        // and empty matches nothing.
        QTest::newRow("another case") << delivered << "Harbour" << TAccess::None;
        QTest::newRow("trailing blank") << delivered << "lantern " << TAccess::None;
        QTest::newRow("empty") << delivered << "" << TAccess::None;
        // With one code under several keys, Check returns the first level that matches in the
        // order Factory, Service, main window.
        QTest::newRow("shared by service and main window")
            << QStringList{"lantern", "harbour", "harbour"} << "harbour" << TAccess::Service;
        QTest::newRow("shared by factory and main window")
            << QStringList{"blackbirds", "harbour", "blackbirds"} << "blackbirds" << TAccess::Factory;
        QTest::newRow("shared by all three")
            << QStringList{"harbour", "harbour", "harbour"} << "harbour" << TAccess::Factory;
    }

    void checkOfAFile()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, typed);
        QFETCH(TAccess, access);
        // A fresh folder for each row, so no row sees another row's entries.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("system_test.inn"));
        platform::IniFile system(file);
        const TAccess accesses[] = {TAccess::Factory, TAccess::Service, TAccess::MainWindow};
        for (int i = 0; i < 3; ++i)
            QVERIFY(system.writeString(QStringLiteral("PCToolAccess"), AccessCodes::KeyName(accesses[i]),
                                       AccessCodes::MakeEntry(codes.at(i), AccessCodes::MinIterations)));
        QStringList problems;
        // renew starts true so the check proves Check clears it when no entry is of the old form.
        bool renew = true;
        QCOMPARE(AccessCodes::Check(file, typed, &problems, &renew), access);
        QVERIFY(problems.isEmpty());
        QVERIFY(!renew);
    }

    void entries_data()
    {
        // A 64-digit key and a 32-digit salt; the malformed rows below change one part of this
        // shape at a time.
        const QString key = QStringLiteral("e7d1cb5c6c2bf2cb7b0de4e2de0ce0ea71a5e64fbe8f92d4fbd8d7c8a5a0ab0b");
        const QString salt = QStringLiteral("00112233445566778899aabbccddeeff");
        // Joins scheme, iteration count, salt and key with colons, the shape of a derived entry.
        const auto entry = [&](const QString &scheme, const QString &count, const QString &s, const QString &k) {
            return scheme + QLatin1Char(':') + count + QLatin1Char(':') + s + QLatin1Char(':') + k;
        };
        const QString p = QStringLiteral("pbkdf2-sha256");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<AccessCodes::TEntryForm>("form");
        using F = AccessCodes::TEntryForm;
        QTest::newRow("well formed") << entry(p, "1000", salt, key) << F::Derived;
        // The old form is a salt, a colon and a key, with no scheme or count.
        QTest::newRow("old salt:SHA-256") << "7e73b3dd63c24043e8263ee9d97ffcc2:" + key << F::OldSha256;
        QTest::newRow("empty") << "" << F::Malformed;
        QTest::newRow("the code itself") << "lantern" << F::Malformed;
        // An empty salt before the key is not taken as the old form.
        QTest::newRow("old form without salt") << ":" + key << F::Malformed;
        QTest::newRow("other scheme") << entry("pbkdf2-sha1", "1000", salt, key) << F::Malformed;
        // The iteration limits are tested just outside: 999 and 1000001 are both refused, and the
        // count must be plain digits.
        QTest::newRow("too few iterations") << entry(p, "999", salt, key) << F::Malformed;
        QTest::newRow("too many iterations") << entry(p, "1000001", salt, key) << F::Malformed;
        QTest::newRow("iterations no number") << entry(p, "1e5", salt, key) << F::Malformed;
        // Salt and key are checked for length and for hexadecimal digits on their own.
        QTest::newRow("salt too short") << entry(p, "1000", salt.left(14), key) << F::Malformed;
        QTest::newRow("salt not hexadecimal") << entry(p, "1000", salt.left(31) + "g", key) << F::Malformed;
        QTest::newRow("key too short") << entry(p, "1000", salt, key.left(62)) << F::Malformed;
        QTest::newRow("key too long") << entry(p, "1000", salt, key + "00") << F::Malformed;
        QTest::newRow("key not hexadecimal") << entry(p, "1000", salt, key.left(63) + "g") << F::Malformed;
    }

    void entries()
    {
        QFETCH(QString, entry);
        QFETCH(AccessCodes::TEntryForm, form);
        QCOMPARE(AccessCodes::FormOf(entry), form);
        // IsWellFormed holds for the Derived form only, old entries included among the refused.
        QCOMPARE(AccessCodes::IsWellFormed(entry), form == AccessCodes::TEntryForm::Derived);
        if (form == AccessCodes::TEntryForm::Derived)
            return;
        // Entries that are not derived match neither an empty code nor a real one, old ones
        // included.
        QVERIFY(!AccessCodes::Matches(entry, QString()));
        QVERIFY(!AccessCodes::Matches(entry, QStringLiteral("lantern")));
    }

    // The key is plain PBKDF2-HMAC-SHA256 of the UTF-8 code, as any other implementation derives it (this one:
    // Python's hashlib), so an entry can be made without the program.
    void derivationIsStandardPbkdf2()
    {
        const QString entry = QStringLiteral("pbkdf2-sha256:1000:00112233445566778899aabbccddeeff:"
                                             "68f249e9f3c7ea3690dd41c956a66a05917ca11e14486940c15acc3808f38832");
        // The code goes in as UTF-8, so non-ASCII letters work, and the changed case of one letter
        // fails.
        QVERIFY(AccessCodes::Matches(entry, QStringLiteral("Grüne Tür")));
        QVERIFY(!AccessCodes::Matches(entry, QStringLiteral("grüne Tür")));
    }

    // Codes at the edge of HMAC's 64-byte block (a key of 65 bytes is hashed first, one of 64 is not) and codes of
    // multi-byte characters open entries made by another implementation (Python's hashlib.pbkdf2_hmac, 1000
    // iterations, the salt below); the same code a character shorter or longer opens nothing.
    void codesAtTheBlockEdge_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("key");
        const QString lantern = QStringLiteral("Lantern-");
        // One character outside the basic plane: two UTF-16 units in the QString, four bytes in
        // UTF-8.
        const QString clef = QString::fromUcs4(U"\U0001D11E"); // four bytes in UTF-8
        // "Lantern-" is 8 bytes, so 55, 56 and 57 x give 63, 64 and 65 bytes.
        QTest::newRow("63 bytes") << lantern + QString(55, QLatin1Char('x')) << 63
                                  << "1176466e988574ac54d64217004b865f7c5d2ce30540927c6aa3ddca09f54fc6";
        QTest::newRow("64 bytes") << lantern + QString(56, QLatin1Char('x')) << 64
                                  << "5f409134a9c0cecfa8c1c88ee4962c7f0cc34b37e64e0cced622929b23ce5d91";
        QTest::newRow("65 bytes") << lantern + QString(57, QLatin1Char('x')) << 65
                                  << "b06b75b13dc904800d9ad01dabb4379e72e82388cee056755c43eff315e88d0e";
        // Each of the 32 letters takes two bytes in UTF-8, 64 in all.
        QTest::newRow("64 bytes of two-byte letters")
            << QString(32, QChar(0x00E6)) << 64 << "0cbf51b4f3597e4ee5f278291a8f56fab5277a286084e82ea7e1044110dc75df";
        // 61 one-byte letters and the four-byte character make 65 bytes.
        QTest::newRow("65 bytes, a four-byte character last")
            << QString(61, QLatin1Char('a')) + clef << 65
            << "a551b28774f2052aa90001a2523d59093979f963189c4452686a06c382850e64";
        // T 1, ü 2, r 1, blank 1, € 3, 5 1, blank 1 and the clef 4 make 14 bytes.
        QTest::newRow("three- and four-byte characters")
            << QStringLiteral("T\u00fcr \u20ac5 ") + clef << 14
            << "7e533b0e4620e77b5ae7722d209ea97d94bc72defbe8a230ab7c60d1ec67686b";
    }
    void codesAtTheBlockEdge()
    {
        QFETCH(QString, code);
        QFETCH(int, bytes);
        QFETCH(QString, key);
        // Guards each row: the code really has the byte count its name says.
        QCOMPARE(code.toUtf8().size(), bytes);
        const QString entry = QStringLiteral("pbkdf2-sha256:1000:a1b2c3d4e5f60718293a4b5c6d7e8f90:") + key;
        QVERIFY(AccessCodes::Matches(entry, code));
        QString shorter = code;
        // A character outside the basic plane is chopped whole, both units, so the shorter code is
        // valid text: the 65-byte row becomes 61 letters of 61 bytes.
        shorter.chop(code.back().isLowSurrogate() ? 2 : 1);
        QVERIFY(!AccessCodes::Matches(entry, shorter));
        QVERIFY(!AccessCodes::Matches(entry, code + QLatin1Char('x')));
        // The derivation is also checked directly against the expected key, with the same salt as
        // the entry.
        QCOMPARE(AccessCodes::DeriveKey(code.toUtf8(), QByteArray::fromHex("a1b2c3d4e5f60718293a4b5c6d7e8f90"), 1000)
                     .toHex(),
                 key.toLatin1());
    }

    // Known answers of PBKDF2-HMAC-SHA256 (RFC 7914's and the common test vectors), and a code longer than the hash's
    // block, which HMAC hashes first, against Qt's own derivation.
    void deriveKey_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("1 iteration") << QByteArray("password") << QByteArray("salt") << 1
                                     << QByteArray("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        QTest::newRow("2 iterations") << QByteArray("password") << QByteArray("salt") << 2
                                      << QByteArray("ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
        QTest::newRow("4096 iterations") << QByteArray("password") << QByteArray("salt") << 4096
                                         << QByteArray(
                                                "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
        const QByteArray longCode(100, 'k');
        QTest::newRow("a code longer than a block")
            << longCode << QByteArray("0123456789abcdef") << 3
            << QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, longCode, "0123456789abcdef", 3, 32)
                   .toHex();
    }
    void deriveKey()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(QByteArray, key);
        // Compared as hexadecimal, the form the rows give the keys in.
        QCOMPARE(AccessCodes::DeriveKey(code, salt, iterations).toHex(), key);
    }

    // The bytes of the typed code that the derivation took are zero afterwards, matched or not.
    void typedBytesAreWiped()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("system_test.inn"));
        QVERIFY(platform::IniFile(file).writeString(
            QStringLiteral("PCToolAccess"), QStringLiteral("FactoryCode"),
            AccessCodes::MakeEntry(QStringLiteral("lantern"), AccessCodes::MinIterations)));
        const QList<AccessCodes::TKeyEntry> entries = AccessCodes::ReadEntries(file);
        // Only FactoryCode was written, so one entry is read.
        QCOMPARE(entries.size(), 1);
        for (const QByteArray &typed : {QByteArray("lantern"), QByteArray("harbour")}) {
            QByteArray code = typed;
            // detach gives code a buffer of its own, so wiping it leaves typed intact for the
            // comparisons below.
            code.detach();
            // The address is kept to show the wipe happened in this buffer.
            const char *bytes = code.constData();
            QCOMPARE(AccessCodes::Find(entries, code), typed == "lantern" ? TAccess::Factory : TAccess::None);
            QCOMPARE(code.constData(), bytes); // wiped where it was, not a copy of it
            // Both for the matching code and for the other one, every byte is zero and the length
            // is unchanged.
            QCOMPARE(code, QByteArray(typed.size(), '\0'));
        }
    }

    // An old entry opens nothing even with its code, and asks for renewal with the script; the others still open.
    void oldEntryIsRefused()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("system_test.inn"));
        platform::IniFile system(file);
        // The former sample's "lantern".
        QVERIFY(system.writeString(QStringLiteral("PCToolAccess"), QStringLiteral("FactoryCode"),
                                   QStringLiteral("7e73b3dd63c24043e8263ee9d97ffcc2:d5049878cec4086d5e7f49a13bfe6774d8d"
                                                  "0426e29e39710bb343e0732ccd33c")));
        QVERIFY(system.writeString(QStringLiteral("PCToolAccess"), QStringLiteral("ServiceCode"),
                                   AccessCodes::MakeEntry(QStringLiteral("harbour"), AccessCodes::MinIterations)));
        QStringList problems;
        // renew starts false so the check proves Check sets it for the old entry.
        bool renew = false;
        QCOMPARE(AccessCodes::Check(file, QStringLiteral("lantern"), &problems, &renew), TAccess::None);
        QVERIFY(renew);
        // Problems are told per entry, in the file's key order, FactoryCode first.
        QCOMPARE(problems.size(), 2); // the old FactoryCode and the missing MainWindowCode
        QVERIFY(problems.first().contains(QStringLiteral("[PCToolAccess] FactoryCode")));
        QVERIFY(problems.first().contains(QStringLiteral("scripts/pctool-access-code")));
        QVERIFY(AccessCodes::RenewMessage(file).contains(QStringLiteral("scripts/pctool-access-code")));
        // problems and renew may be left out; the derived ServiceCode still opens.
        QCOMPARE(AccessCodes::Check(file, QStringLiteral("harbour")), TAccess::Service);
    }

    // An empty key is told, and the others still open.
    void emptyKey()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("system_test.inn"));
        platform::IniFile system(file);
        QVERIFY(system.writeString(QStringLiteral("PCToolAccess"), QStringLiteral("FactoryCode"),
                                   AccessCodes::MakeEntry(QStringLiteral("lantern"), AccessCodes::MinIterations)));
        // An empty value stands for the empty key of this test.
        QVERIFY(system.writeString(QStringLiteral("PCToolAccess"), QStringLiteral("ServiceCode"), QString()));
        QVERIFY(system.writeString(QStringLiteral("PCToolAccess"), QStringLiteral("MainWindowCode"),
                                   AccessCodes::MakeEntry(QStringLiteral("blackbirds"), AccessCodes::MinIterations)));
        QStringList problems;
        bool renew = true;
        // The empty ServiceCode opens nothing for its code, and renew stays false: an empty key is
        // a problem but not the old form.
        QCOMPARE(AccessCodes::Check(file, QStringLiteral("harbour"), &problems, &renew), TAccess::None);
        QVERIFY(!renew);
        // The other levels still open despite the empty entry.
        QCOMPARE(AccessCodes::Check(file, QStringLiteral("blackbirds")), TAccess::MainWindow);
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems.first().contains(QStringLiteral("[PCToolAccess] ServiceCode")));
    }

    void scriptMakesAMatchingEntry()
    {
        // The script is reached beside the sample folder.
        const QString scriptPath = QStringLiteral(KORVEL_SAMPLE_DIR "/../scripts/pctool-access-code");
        // Returns -1 when the script does not start or does not end within 60 seconds, else its
        // exit code; out holds its trimmed standard output.
        const auto run = [&](const QStringList &args, const QByteArray &input, QString &out) {
            QProcess script;
            script.start(scriptPath, args);
            if (!script.waitForStarted())
                return -1;
            script.write(input);
            // Closing the write channel ends the script's input after the code line.
            script.closeWriteChannel();
            if (!script.waitForFinished(60000))
                return -1;
            out = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
            return script.exitCode();
        };
        const QString code = QStringLiteral("Grüne Tür 7");
        QString line;
        // The code goes in on standard input, not as an argument; the line written is the key, an
        // equals sign and the entry.
        QCOMPARE(run({"--iterations", "1000", "ServiceCode"}, code.toUtf8() + '\n', line), 0);
        QVERIFY2(line.startsWith(QLatin1String("ServiceCode=pbkdf2-sha256:1000:")), qPrintable(line));
        // The entry is everything after the first equals sign.
        const QString entry = line.mid(line.indexOf(QLatin1Char('=')) + 1);
        QVERIFY(AccessCodes::Matches(entry, code));
        QVERIFY(!AccessCodes::Matches(entry, code.toLower()));
        // The printed line does not hold the code in plain text.
        QVERIFY(!line.contains(code));

        // Without a count: the default one, a new salt each time.
        QString first, second;
        QCOMPARE(run({"FactoryCode"}, "lantern\n", first), 0);
        QCOMPARE(run({"FactoryCode"}, "lantern\n", second), 0);
        QVERIFY2(first.startsWith(QStringLiteral("FactoryCode=pbkdf2-sha256:%1:").arg(AccessCodes::DefaultIterations)),
                 qPrintable(first));
        QVERIFY(AccessCodes::IsWellFormed(first.mid(first.indexOf(QLatin1Char('=')) + 1)));
        // The two runs differ only by their salt, so equal lines would mean a salt was reused.
        QVERIFY(first != second);

        // No code, an unknown key or a count beyond the limits: no entry.
        const QList<QPair<QStringList, QByteArray>> refused = {{{"ServiceCode"}, "\n"},
                                                               {{"OtherCode"}, "lantern\n"},
                                                               {{"--iterations", "999", "ServiceCode"}, "lantern\n"},
                                                               {{"--iterations", "x", "ServiceCode"}, "lantern\n"}};
        // Each refused case must end with exit code 2 and print nothing.
        for (const auto &[args, input] : refused) {
            QString out;
            QCOMPARE(run(args, input, out), 2);
            QVERIFY(out.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestAccessCodes)
#include "test_accesscodes.moc"
