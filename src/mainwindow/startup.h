#pragma once
// The start of Korvel: start-up window, configuration checks, purge of old system logs and the creation of every
// window, in that order.

#include <QString>

// Runs the start. True when the program goes on to its message loop; false when it must end (the user has been
// told why).
bool StartKorvel();
// The whole program: start, message loop, windows freed. Returns the exit code.
int RunKorvel();

// The language change ends the program and starts it anew. The new instance is started only at the very end of
// the shut-down, once this one has written its files and released its ports.
void RequestRestartAtExit();
// The end the restart came with was refused.
void DropRestartRequest();
bool RestartRequested();

// What a shut-down signal does: nobody is there to answer a box any more, so every open one closes as cancelled,
// and the main window's close is asked again until it goes through (a tool that was asking when the signal came, or
// still puts its unit back, says no until then). Ends once the main window has closed.
void CloseForShutdownSignal();

// Qt's own texts (standard buttons such as Yes/No, the file dialogs) in the language of the chosen language file,
// from the system's qtbase translations; English, or a language Qt has no texts for, keeps Qt's English. True when
// a translation was installed.
bool LoadQtTranslations(const QString &LanguageFile);

// The run-time folders below the data root that the main window creates at start.
void CreateRunTimeFolders(const QString &dataRoot);
