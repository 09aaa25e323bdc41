// The sample's German language file gives the PC-tool window every text the English one gives it: a key missing
// there shows the English text in a German window.
#include "platform/inifile.h"

#include <QTest>

class TestPIViewLanguage : public QObject
{
    Q_OBJECT
private slots:
    void germanHasEveryPCToolText()
    {
        const QString section = QStringLiteral("PCTool");
        const platform::IniFile english(QStringLiteral(KORVEL_SAMPLE_DIR "/cfg/english.lng"));
        const platform::IniFile german(QStringLiteral(KORVEL_SAMPLE_DIR "/cfg/deutsch.lng"));
        const QStringList keys = english.readSection(section);
        QVERIFY(keys.contains(QStringLiteral("str_NotLiveSilent")));
        QStringList missing;
        for (const QString &key : keys) {
            if (german.readString(section, key).trimmed().isEmpty())
                missing << key;
        }
        QCOMPARE(missing, QStringList());
        // The notices are sentences, not names: German ones differ from the English ones.
        for (const QString &key : keys) {
            if (key.startsWith(QLatin1String("str_NotLive")))
                QVERIFY2(german.readString(section, key) != english.readString(section, key), qPrintable(key));
        }
    }
};

QTEST_GUILESS_MAIN(TestPIViewLanguage)
#include "test_piview_language.moc"
