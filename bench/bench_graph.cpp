// The graph of the main window with 16 channels: what one live line (GraphAddLine) costs with 1,000, 2,000 and
// 1,000,000 samples held per channel. Prints figures; never fails.
//
// The buffer is filled directly to the held size; the timed lines then go through GraphAddLine as live lines do.
// Below 1,100 samples (the first page) a line is only stored; from there on, while the view follows the newest
// page, every line redraws that page, so 2,000 is the like-for-like figure for 1,000,000.
//
//   bench_graph [--lines N] [--runs N]

#include "benchwindow.h"
#include "platform/scope.h"
#include "platform/timer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Channels = 16;

QString lineText(int n)
{
    QString line = QString::number(n) + QStringLiteral(";15.12.2026;10:00:00;");
    for (int c = 0; c < Channels; ++c)
        line += QString::number((n * 7 + c * 131) % 2000 - 1000) + QLatin1Char(';');
    return line;
}

// Microseconds per line over lines live lines, after the buffer was brought to held samples.
double perLine(int held, int lines)
{
    FormMain->ClearGraph();
    for (QVector<double> &row : FormMain->GraphValues)
        row.resize(held);
    FormMain->UpdateGraphScroll();
    FormMain->UpdateTestData(FormMain->GraphScroll->value());
    std::vector<QString> texts;
    for (int i = 0; i < lines; ++i)
        texts.push_back(lineText(held + i));
    QElapsedTimer clock;
    clock.start();
    for (const QString &text : texts)
        FormMain->GraphAddLine(text);
    const double us = double(clock.nsecsElapsed()) / 1000.0 / lines;
    // The event log is the window's; it is not what is measured here.
    FormMain->MemoEventLog->clear();
    return us;
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    int lines = 100, runs = 5;
    bench::readLinesAndRuns(app.arguments(), lines, runs);

    QTemporaryDir dir;
    if (!bench::startWindow(dir, Channels))
        return 1;

    std::printf("GraphAddLine, %d channels, page of %d samples, view following the newest page\n", Channels,
                int(FormMain->UpdateTimerCallBackEvents.XAxisJump * 1.1));
    std::printf("%10s %14s   (median of %d runs of %d lines)\n", "held", "us per line", runs, lines);
    const int sizes[] = {1000, 2000, 1000000};
    double median[3] = {};
    for (int s = 0; s < 3; ++s) {
        std::vector<double> times;
        for (int r = 0; r < runs; ++r)
            times.push_back(perLine(sizes[s], lines));
        std::sort(times.begin(), times.end());
        median[s] = times[times.size() / 2];
        std::printf("%10d %14.1f\n", sizes[s], median[s]);
    }
    std::printf("ratio 1,000,000 / 2,000 (both following): %.2f\n", median[2] / median[1]);
    std::printf("ratio 1,000,000 / 1,000 (first page only stored): %.2f\n", median[2] / median[0]);
    FreeWindows();
    return 0;
}
