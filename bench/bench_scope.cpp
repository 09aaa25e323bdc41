// The scope's full redraw with 16 channels of 100,000 points each at 1400 x 700, and its JPEG picture. Prints
// figures; never fails. Run offscreen: QT_QPA_PLATFORM=offscreen bench_scope [--channels N] [--points N]

#include "benchclock.h"
#include "platform/scope.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {} // namespace

// No overview for this file (its first line of code has no number); main follows.
int main(int argc, char **argv)
{
    // Created before the Scope widget, which needs an application object; the platform comes from
    // the environment.
    QApplication app(argc, argv);
    int channels = 16;
    int points = 100000;
    const QStringList args = app.arguments();
    // Flags are read in pairs from the first argument on. A value that is not a positive number
    // becomes 1, an unknown flag is skipped, and a last flag with no value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int n = std::max(1, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--channels"))
            channels = n;
        else if (args.at(i) == QLatin1String("--points"))
            points = n;
    }

    platform::Scope scope;
    scope.resize(1400, 700);
    scope.setAxisMin(platform::Scope::XAxis, 0);
    // The X axis spans the point indices, so every point is in view.
    scope.setAxisMax(platform::Scope::XAxis, points);
    scope.setAxisMin(platform::Scope::YAxis0, -40);
    scope.setAxisMax(platform::Scope::YAxis0, 100);

    QElapsedTimer fill;
    fill.start();
    // One X vector of indices is shared by all channels.
    QVector<double> x(points);
    for (int i = 0; i < points; ++i)
        x[i] = i;
    for (int c = 0; c < channels; ++c) {
        scope.addChannel();
        scope.setChannelName(c, QStringLiteral("Channel %1:[%2]").arg(c).arg(c * 1.5));
        // Hues are spread evenly: with 16 channels, c * 360 / 16 steps by 22 degrees in integer
        // division, so channel 1 sits at 22 and channel 15 at 337.
        scope.setChannelColor(c, QColor::fromHsv((c * 360 / channels) % 360, 255, 200));
        QVector<double> y(points);
        for (int i = 0; i < points; ++i)
            y[i] = 30 + 40 * std::sin(i * 0.001 + c) + 5 * std::sin(i * 0.37 * (c + 1));
        scope.addPoints(c, x, y);
    }
    // The fill time covers building the vectors as well as addPoints.
    const double fillMs = fill.nsecsElapsed() / 1e6;

    // The widget is shown and given one pass of events before any timing.
    scope.show();
    QApplication::processEvents();
    scope.redrawNow(); // lays out and sets up the buffers once

    std::vector<double> redraw, jpeg;
    QTemporaryDir dir;
    // Five timed rounds of a redraw and a JPEG save; the median is printed so that one slow round
    // does not move it.
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        scope.redrawNow();
        redraw.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        // Each round overwrites the same file in the temporary folder, which is removed when dir
        // goes out of scope.
        scope.saveJpeg(dir.filePath(QStringLiteral("graph.jpeg")));
        jpeg.push_back(t.nsecsElapsed() / 1e6);
    }

    // The size printed is read back from the widget after show, not the one requested.
    std::printf("scope %d channels x %d points, %dx%d\n", channels, points, scope.width(), scope.height());
    std::printf("  add points (bulk)   %8.2f ms\n", fillMs);
    std::printf("  redrawNow, median   %8.2f ms (of 5)\n", bench::median(redraw));
    std::printf("  saveJpeg, median    %8.2f ms (of 5)\n", bench::median(jpeg));
    return 0;
}
