/*
 * Counts what a tool asks of the program and answers as a program with nothing loaded would, so a
 * test can check the requests afterwards.
 */
#include "support/fakehost.h"

// The lambdas read FakeLink and FakeLogging at each call, so the confirmed write sees whatever a
// test sets later.
TFakeHost::TFakeHost(TModbusPanel *Link)
    : FakeLink(Link), Write([this] { return FakeLink; }, [this] { return FakeLogging; })
{}

void TFakeHost::StartLog(bool, bool, const QWidget *)
{
    ++StartLogCalls;
}

void TFakeHost::StopLog()
{
    ++StopLogCalls;
}

bool TFakeHost::StopLogAndWaitLinkClosed()
{
    StopLog();
    return true;
}

bool TFakeHost::ClearGraph()
{
    ++ClearGraphCalls;
    return true;
}

bool TFakeHost::SaveWholeGraphPicture(const QString &File, const std::function<bool(const QString &)> &Picture)
{
    return Picture ? Picture(File) : false;
}

bool TFakeHost::RequestProgramEnd()
{
    ++ProgramEndRequests;
    return false;
}
