#pragma once
// The main window for the benchmarks that need it: Korvel on a copy of the sample folder, offscreen unless a
// platform is set, at the time scale of 0.01, with a graph of channels plotted channels at fields 3, 4, ...

#include "mainwindow/datalogcsv.h"
#include "mainwindow/formmain.h"
#include "mainwindow/forms.h"
#include "mainwindow/helddatalog.h"
#include "mainwindow/startup.h"
#include "platform/timer.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>
#include <QVector>
#include <algorithm>
#include <cstdio>

namespace bench {

inline void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo &entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            copyFolder(entry.filePath(), to + QLatin1Char('/') + entry.fileName());
        else
            QFile::copy(entry.filePath(), to + QLatin1Char('/') + entry.fileName());
    }
}

// Call before the QApplication exists.
inline void useOffscreenUnlessSet()
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// "--lines N" and "--runs N" of the command line, each at least 1; the values stay as given when absent.
inline void readLinesAndRuns(const QStringList &args, int &lines, int &runs)
{
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--lines"))
            lines = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(i + 1).toInt());
    }
}

// False (told on stderr) when Korvel did not start.
inline bool startWindow(const QTemporaryDir &dir, int channels)
{
    copyFolder(QStringLiteral(KORVEL_SAMPLE_DIR), dir.path());
    qputenv("KORVEL_ROOT", dir.path().toUtf8());
    platform::setTimeScale(0.01);
    if (!StartKorvel() || !FormMain) {
        std::fprintf(stderr, "Korvel did not start\n");
        return false;
    }
    FormMain->InitTimer->setEnabled(false);
    FormMain->GraphPointLines.clear();
    FormMain->ChannelNames.clear();
    for (int c = 0; c < channels; ++c) {
        FormMain->GraphPointLines
            << QStringLiteral("Channel %1;%2;clRed;%3;0;1;0;;;;;;1;%4;").arg(c).arg(c % 2 + 1).arg(c + 3).arg(c);
        FormMain->ChannelNames << QStringLiteral("Channel %1").arg(c);
    }
    FormMain->PlottedChannelCount = channels;
    FormMain->VisibleGraphLines.clear();
    FormMain->SetupGraph(true);
    FormMain->resize(1400, 900);
    FormMain->show();
    return true;
}

// A datalog file as the program saves it: lines of values values, one line a second from 15.12.2026 on. False
// (told on stderr) when it could not be saved.
inline bool writeDatalog(const QString &file, int lines, int values)
{
    THeldDatalog held;
    const QDateTime start(QDate(2026, 12, 15), QTime(0, 0));
    for (int n = 0; n < lines; ++n) {
        QVector<int> line(values);
        for (int c = 0; c < values; ++c)
            line[c] = (n * 7 + c * 131) % 2000 - 1000;
        const QDateTime at = start.addSecs(n);
        held.AppendLine(at.date(), at.time(), line);
    }
    QString error;
    if (!DatalogCsv::Save(file, held, lines, FormMain->DatalogTrailer(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

} // namespace bench
