/*
 * Builds and runs the start-up window. The constructor lays out a logo picture and two text labels
 * and centres the window. FormCreate then fills the paths record from the program folder, checks
 * that the system and language files exist, reads the window's texts from the language file, sets
 * the version label, and loads the logo and icon from the cfg folder. Any failed step shows a
 * message and returns false. Old system logs are counted, and after a yes they are found again and
 * deleted by the same age rule.
 */
#include "splashscreen.h"

#include "link/apptools.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <cmath>

namespace {
const QString kBadConfiguration = QStringLiteral("Error incorrect systemfile or languagefile application will close");
const QString kSection = QStringLiteral("Splashscreen");

// Day numbers with the time as a fraction, as calendar arithmetic sees them (no daylight-saving jumps).
double daySerial(const QDate &date, const QTime &time)
{
    // The Julian day plus the fraction of the day that has passed, so 12:00 adds 43200000 /
    // 86400000 = 0.5.
    return static_cast<double>(date.toJulianDay()) + time.msecsSinceStartOfDay() / 86400000.0;
}
} // namespace

bool IsOlderThanDays(const QDateTime &fileTime, const QDate &today, int days)
{
    // The age is measured from today's midnight, not from now. A file from the 18:00 before gives
    // 0.25, which truncates to 0, plus 1 gives 1. A file written today gives a negative age, which
    // truncates toward zero, so it also counts as 1.
    const double age = daySerial(today, QTime(0, 0)) - daySerial(fileTime.date(), fileTime.time());
    return static_cast<long long>(std::trunc(age)) + 1 >= days;
}

TSplashscreen::TSplashscreen(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    // Started first, so every progress time counts from the window's creation.
    m_clock.start();
    setObjectName(QStringLiteral("Splashscreen"));
    setFixedSize(862, 214);
    logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setGeometry(0, 0, 862, 214);
    logo->setScaledContents(true);
    ver_lab = new QLabel(this);
    ver_lab->setObjectName(QStringLiteral("ver_lab"));
    ver_lab->setGeometry(12, 160, 600, 20);
    infostring = new QLabel(this);
    infostring->setObjectName(QStringLiteral("infostring"));
    infostring->setGeometry(12, 184, 600, 20);
    for (QLabel *label : {ver_lab, infostring})
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Without a primary screen, the window stays where Qt places it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TSplashscreen::FormCreate()
{
    // LoadPaths must run first: LoadPictures reads CfgDir, and the version label needs
    // VersionString from the language file.
    if (!LoadPaths())
        return false;
    const platform::FileVersion v = platform::ReadFixedFileInfo();
    ver_lab->setText(VersionText.VersionString +
                     QStringLiteral(" %1.%2.%3 Build: %4").arg(v.major).arg(v.minor).arg(v.release).arg(v.build));
    return LoadPictures();
}

bool TSplashscreen::LoadPaths()
{
    const QString root = platform::ProgramFolder();
    CurrentInifilesPath.SystemFile = AppTools::FindSystemFile();
    CurrentInifilesPath.CfgDir = root + QStringLiteral("cfg/");
    CurrentInifilesPath.DataRoot = root;
    // Cleared, so a system file that is not found leaves no language path from an earlier call.
    CurrentInifilesPath.LanguageFile.clear();
    if (!CurrentInifilesPath.SystemFile.isEmpty())
        CurrentInifilesPath.LanguageFile = AppTools::GetLanguageFilePath(CurrentInifilesPath.SystemFile);

    const bool systemFileOk =
        !CurrentInifilesPath.SystemFile.isEmpty() && QFileInfo(CurrentInifilesPath.SystemFile).isFile();
    // The language path comes from the system file, so it is only checked when that file exists.
    const bool languageFileOk = systemFileOk && QFileInfo(CurrentInifilesPath.LanguageFile).isFile();
    if (!languageFileOk) {
        platform::prompts().showMessage(kBadConfiguration);
        // Without a system file the folder structure itself is wrong: say so as well.
        if (!systemFileOk)
            platform::prompts().showMessage(FileStructureMissingText(MessagesText));
        return false;
    }

    const platform::IniFile language(CurrentInifilesPath.LanguageFile);
    MessagesText.MessageLogFileDeleted = language.readString(kSection, QStringLiteral("MessageLogFileDeleted"));
    MessagesText.MessageMainAppDone = language.readString(kSection, QStringLiteral("MessageMainAppDone"));
    MessagesText.MessageApplicationReady = language.readString(kSection, QStringLiteral("MessageApplicationReady"));
    MessagesText.MessageFileStructureMissing =
        language.readString(kSection, QStringLiteral("MessageFileStructureMissing"));
    VersionText.VersionString = language.readString(kSection, QStringLiteral("VersionString"));
    return true;
}

QString TSplashscreen::FileStructureMissingText(const TMessagesText &texts)
{
    // A text of blanks counts as empty too.
    if (!texts.MessageFileStructureMissing.trimmed().isEmpty())
        return texts.MessageFileStructureMissing;
    return QStringLiteral("The program folder is incomplete: it needs the folder \"cfg\" holding exactly one "
                          "system file \"system_*.inn\" and the language file that it names.");
}

bool TSplashscreen::LoadPictures()
{
    const QString cfg = CurrentInifilesPath.CfgDir;
    QImageReader logoReader(cfg + QStringLiteral("logo.bmp"));
    const QImage logoImage = logoReader.read();
    if (logoImage.isNull()) {
        // QImageReader's own error text tells which problem stopped the read.
        platform::prompts().showMessage(QStringLiteral("Error: ") + logoReader.errorString());
        return false;
    }
    logo->setPixmap(QPixmap::fromImage(logoImage));

    QImageReader iconReader(cfg + QStringLiteral("logo.ico"));
    const QImage iconImage = iconReader.read();
    if (iconImage.isNull()) {
        platform::prompts().showMessage(QStringLiteral("Error: ") + iconReader.errorString());
        return false;
    }
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(iconImage)));
    return true;
}

QStringList TSplashscreen::OldFiles(const QString &mask, int days) const
{
    const QFileInfo maskInfo(mask);
    const QDir dir = maskInfo.absoluteDir();
    // A name filter of "*.*" only matches names that contain a dot, so it is widened to "*" to
    // include files without one.
    const QString pattern = maskInfo.fileName() == QStringLiteral("*.*") ? QStringLiteral("*") : maskInfo.fileName();
    const QDate today = QDate::currentDate();
    QStringList old;
    // Hidden and system files are judged too; folders never are.
    for (const QFileInfo &file : dir.entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (IsOlderThanDays(file.lastModified(), today, days))
            old << file.absoluteFilePath();
    }
    return old;
}

int TSplashscreen::SearchPurgeFiles(const QString &mask, int days) const
{
    return OldFiles(mask, days).size();
}

int TSplashscreen::PurgeFiles(const QString &mask, int days) const
{
    const QStringList old = OldFiles(mask, days);
    for (const QString &path : old)
        QFile::remove(path); // a file that cannot be deleted stays, without a message
    // The count is of the files found, not of those actually removed.
    return old.size();
}

void TSplashscreen::PurgeOldSystemLogs()
{
    const QString mask = CurrentInifilesPath.DataRoot + QStringLiteral("log/systemlog/*.*");
    const int days = 30;
    // The count is taken first, so the question can state it. PurgeFiles lists the files again, so
    // a file that changed meanwhile is judged anew.
    const int count = SearchPurgeFiles(mask, days);
    // No old files means no question at all.
    if (count <= 0)
        return;
    const QString question = QStringLiteral("Systemlog contain ") + QString::number(count) +
                             QStringLiteral(" old files > ") + QString::number(days) +
                             QStringLiteral(" days. Delete files?");
    if (platform::prompts().messageDlg(question, platform::MsgType::Confirmation, platform::YesNo) ==
        platform::Button::Yes)
        PurgeFiles(mask, days);
}

void TSplashscreen::ShowProgress(const QString &text)
{
    infostring->setText(text);
    m_progressLog.append({text, m_clock.elapsed()});
    // repaint draws at once. The start-up blocks between its steps, so a queued update could show
    // late.
    repaint();
}
