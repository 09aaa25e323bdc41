#include "startup.h"

#include "formmain.h"
#include "forms.h"
#include "metrahitwattmeter.h"
#include "platform/process.h"
#include "platform/prompts.h"
#include "platform/shutdownsignals.h"
#include "platform/timer.h"
#include "splashscreen.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <memory>

namespace {
bool g_restartAtExit = false;
// Set while RunKorvel's message loop runs: the main window's close then ends it.
bool g_mainCloseEndsProgram = false;

// The program ends when its main window closes, not when its last window does: a tool window may be the last one
// shown (the PC-tool window stands in for the main window), and a tool still shown when the main window closes
// closes with it, before the main window's own shut-down, so that its close still reaches the link.
class MainWindowCloseRule : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QWidget *main = ApplicationMainWindow();
        if (event->type() != QEvent::Close || !main || watched != main)
            return false;
        // A long job first stops; the window then closes again, and only that close asks.
        if (FormMain && main == FormMain && FormMain->LongJobRunning())
            return false;
        // The tools are asked before their windows close, so a run is ended by its own rules, not by a close.
        if (!ToolsAgreeToProgramEnd()) {
            event->ignore();
            return true;
        }
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window != main && window->isVisible())
                window->close();
        }
        if (g_mainCloseEndsProgram) {
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                const QWidget *mainWindow = ApplicationMainWindow();
                if (!mainWindow || !mainWindow->isVisible())
                    QCoreApplication::exit(0);
            });
        }
        return false;
    }
};
} // namespace

bool LoadQtTranslations(const QString &LanguageFile)
{
    // The language files are named after their language; Qt's translations after its code.
    static const std::pair<const char *, const char *> codes[] = {
        {"deutsch", "de"},  {"german", "de"},     {"dansk", "da"},   {"danish", "da"}, {"francais", "fr"},
        {"french", "fr"},   {"nederlands", "nl"}, {"dutch", "nl"},   {"polski", "pl"}, {"polish", "pl"},
        {"italiano", "it"}, {"italian", "it"},    {"espanol", "es"}, {"spanish", "es"}};
    static QTranslator *installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const QString language = QFileInfo(LanguageFile).completeBaseName().toLower();
    for (const auto &[name, code] : codes) {
        if (language != QLatin1String(name))
            continue;
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(QStringLiteral("qtbase_") + QLatin1String(code),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            return false;
        installed = translator.release();
        QCoreApplication::installTranslator(installed);
        return true;
    }
    return false;
}

void RequestRestartAtExit()
{
    g_restartAtExit = true;
}

void DropRestartRequest()
{
    g_restartAtExit = false;
}

bool RestartRequested()
{
    return g_restartAtExit;
}

void CloseForShutdownSignal()
{
    const auto closeAll = [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible() && dialog->isModal())
                dialog->reject();
        }
        if (FormMain)
            FormMain->close();
    };
    auto *again = new QTimer(QCoreApplication::instance());
    QObject::connect(again, &QTimer::timeout, again, [again, closeAll] {
        if (!FormMain || FormMain->Closing()) {
            again->deleteLater();
            return;
        }
        closeAll();
    });
    again->start(100);
    closeAll();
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
    LoadQtTranslations(Splashscreen->CurrentInifilesPath.LanguageFile);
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
    if (FormMain)
        FormMain->installEventFilter(new MainWindowCloseRule(FormMain));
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
    // A signal ends the program as Esc does: the main window closes through its shut-down, which saves the
    // datalog and the logs and closes the port.
    platform::InstallShutdownSignals([] {
        if (g_mainCloseEndsProgram)
            CloseForShutdownSignal();
    });
    int code = 1;
    if (StartKorvel()) {
        code = 0;
        if (QWidget *main = ApplicationMainWindow()) {
            if (platform::ShutdownRequested()) {
                main->close(); // came during the start, before the message loop
            } else {
                QApplication::setQuitOnLastWindowClosed(false);
                g_mainCloseEndsProgram = true;
                code = QApplication::exec();
                g_mainCloseEndsProgram = false;
            }
        }
    }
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
