#pragma once
// The start-up window: it finds the configuration files, holds the paths every window reads, and shows the
// progress of the start while the windows are created.

#include <QElapsedTimer>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

struct TCurrentInifilesPath
{
    QString SystemFile;
    QString LanguageFile;
    QString ProfileFile;
    QString CfgDir;
    QString DataRoot;
};

struct TMessagesText
{
    QString MessageLogFileDeleted;
    QString MessageMainAppDone;
    QString MessageApplicationReady;
    QString MessageFileStructureMissing;
};

struct TVersionText
{
    QString VersionString;
};

class TSplashscreen : public QWidget
{
    Q_OBJECT
public:
    explicit TSplashscreen(QWidget *parent = nullptr);

    // Paths, configuration checks, version label, logo and icon. False when the program must end; the user has
    // then been told why.
    bool FormCreate();
    bool LoadPaths();
    int SearchPurgeFiles(const QString &mask, int days) const;
    int PurgeFiles(const QString &mask, int days) const;
    void PurgeOldSystemLogs();
    // Shows a progress text at once.
    void ShowProgress(const QString &text);

    // The fallback for an empty MessageFileStructureMissing, so the user is never shown an empty box.
    static QString FileStructureMissingText(const TMessagesText &texts);

    TCurrentInifilesPath CurrentInifilesPath;
    TMessagesText MessagesText;
    TVersionText VersionText;

    struct Progress
    {
        QString text;
        qint64 atMs; // since the window was created
    };
    const QList<Progress> &ProgressLog() const { return m_progressLog; }

    QLabel *logo;
    QLabel *ver_lab;
    QLabel *infostring;

private:
    bool LoadPictures();
    QStringList OldFiles(const QString &mask, int days) const;

    QElapsedTimer m_clock;
    QList<Progress> m_progressLog;
};

// Purge rule: whole days from the file's time to today's midnight, plus one, reach the limit.
bool IsOlderThanDays(const QDateTime &fileTime, const QDate &today, int days);
