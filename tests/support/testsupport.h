#pragma once
// Shared test fixtures: a private copy of the sample program folder and scripted prompts.

#include "platform/prompts.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// How long a test waits for a window to be shown: on a busy machine that can take seconds.
constexpr int WindowWaitMs = 30000;

// Copies the sample program folder into dir and makes it the program folder (KORVEL_ROOT). Returns its path
// ending with "/".
QString useSampleCopy(const QTemporaryDir &dir);

// Installs scripted prompts for the lifetime of the object and restores the previous service afterwards.
class ScopedPrompts
{
public:
    ScopedPrompts();
    ~ScopedPrompts();
    platform::ScriptedPrompts &operator*() { return *m_script; }
    platform::ScriptedPrompts *operator->() { return m_script; }

private:
    platform::ScriptedPrompts *m_script;
    std::unique_ptr<platform::Prompts> m_previous;
};

// Writes bytes to a file, creating folders; for fixtures made inside a test.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

} // namespace testsupport
