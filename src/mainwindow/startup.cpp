#include "startup.h"

#include "formmain.h"
#include "forms.h"
#include "metrahitwattmeter.h"
#include "platform/process.h"
#include "platform/prompts.h"
#include "platform/timer.h"
#include "splashscreen.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {
bool g_restartAtExit = false;
}

void RequestRestartAtExit()
{
    g_restartAtExit = true;
}

bool RestartRequested()
{
    return g_restartAtExit;
}

bool StartKorvel()
{
    FreeWindows();
    g_restartAtExit = false;
    // The one Metrahit meter exists before any window.
    MetrahitWattmeter = new TMetrahitWattmeter();
    Splashscreen = new TSplashscreen();
    if (!Splashscreen->FormCreate())
        return false;
    Splashscreen->show();

    const TCurrentInifilesPath &paths = Splashscreen->CurrentInifilesPath;
    if (!QFileInfo(paths.DataRoot + QStringLiteral("cfg")).isDir() || paths.SystemFile.isEmpty() ||
        !QFileInfo(paths.SystemFile).isFile()) {
        platform::prompts().showMessage(TSplashscreen::FileStructureMissingText(Splashscreen->MessagesText));
        return false;
    }
    Splashscreen->repaint();

    Splashscreen->PurgeOldSystemLogs();

    const TMessagesText &texts = Splashscreen->MessagesText;
    Splashscreen->ShowProgress(texts.MessageLogFileDeleted);
    platform::PumpWait(1000);
    QGuiApplication::setApplicationDisplayName(QString());

    CreateFirstWindowGroup();
    Splashscreen->ShowProgress(texts.MessageMainAppDone);
    platform::PumpWait(500);

    CreateSecondWindowGroup();
    Splashscreen->ShowProgress(texts.MessageApplicationReady);
    platform::PumpWait(700);

    // Hidden, not freed: the paths record stays in use for the whole run.
    Splashscreen->hide();
    if (FormMain) {
        FormMain->show();
        // The main window's own start runs once the message loop runs, never inside the waits above.
        FormMain->InitTimer->setEnabled(true);
    }
    return true;
}

int RunKorvel()
{
    int code = 1;
    if (StartKorvel())
        code = ApplicationMainWindow() ? QApplication::exec() : 0;
    FreeWindows();
    if (RestartRequested())
        platform::RestartSelf();
    return code;
}

void CreateRunTimeFolders(const QString &dataRoot)
{
    const QDir root(dataRoot);
    for (const char *folder : {"Help", "log/userlog", "log/systemlog", "log/exported", "setpoint"})
        root.mkpath(QLatin1String(folder));
}
