// The PDF maintenance report: building and writing its two pages (page 1 the checklist's boxes, page 2 the main
// window's graph as a picture) with the real PDF document, and the page-2 graph alone (16 plotted channels, a
// full page of samples, drawn and written as the report's JPEG). Prints figures; never fails.
//
//   bench_pdfreport [--lines N] [--runs N]

#include "benchclock.h"
#include "benchwindow.h"
#include "platform/prompts.h"
#include "platform/stringgrid.h"
#include "tools/betriebsstunden.h"
#include "tools/servicebericht.h"
#include "tools/wartungtool.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Channels = 16;

// A checklist as a technician leaves it: the customer, the counters and some results.
void fillReport()
{
    TServiceberichtForm &r = *ServiceberichtForm;
    r.nameEdit->setText(QStringLiteral("Jürgen Groß"));
    r.strasseEdit->setText(QStringLiteral("Hauptstraße 5"));
    r.plzOrtEdit->setText(QStringLiteral("12345 Öhringen"));
    r.resellerEdit->setText(QStringLiteral("Haus und Bau"));
    r.HTEdit->setText(QStringLiteral("13000"));
    r.NTEdit->setText(QStringLiteral("7000"));
    r.BemerkungEdit->setPlainText(QStringLiteral("Filter gewechselt"));
    for (int row = 1; row <= 27; ++row) {
        BetriebsStundenForm->aktuelleStringGrid->setCell(1, row, QString::number(1000 + row));
        BetriebsStundenForm->letzteWartungStringGrid->setCell(1, row, QString::number(500 + row));
    }
    Wartungtool->IDNrEdit->setText(QStringLiteral("60002412431000421213021"));
    for (int step = 1; step <= 32; ++step)
        Wartungtool->StepResults[step] = {step, step % 3 == 0 ? 2 : 4};
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    int lines = 0, runs = 5;
    bench::readLinesAndRuns(app.arguments(), lines, runs);

    QTemporaryDir dir;
    if (!bench::startWindow(dir, Channels))
        return 1;
    // A page of samples in every channel, as after a maintenance run's logging.
    if (lines <= 0)
        lines = std::max(1, FormMain->UpdateTimerCallBackEvents.XAxisJump);
    QStringList samples;
    for (int n = 0; n < lines; ++n) {
        QString line = QStringLiteral("%1;15-12-2026;%2;").arg(n + 1).arg(QTime(0, 0).addSecs(n).toString());
        for (int c = 0; c < Channels; ++c)
            line += QString::number((n * 7 + c * 131) % 2000 - 1000) + QLatin1Char(';');
        samples << line;
    }
    FormMain->LoadLinesToGraph(samples);
    fillReport();

    auto script = std::make_unique<platform::ScriptedPrompts>();
    platform::ScriptedPrompts *answers = script.get();
    platform::installPrompts(std::move(script));
    std::vector<double> whole, wholeCpu, picture, pictureCpu;
    const QString file = dir.path() + QStringLiteral("/wartung.pdf");
    for (int r = 0; r < runs; ++r) {
        answers->answerSaveFile(file);
        bench::Stopwatch clock;
        const bool built = Wartungtool->CreatePdfReport();
        whole.push_back(clock.wallMs());
        wholeCpu.push_back(clock.cpuMs());
        if (!built || !answers->failures().isEmpty() || !QFileInfo::exists(file)) {
            std::fprintf(stderr, "the report was not written\n");
            return 1;
        }
        // The picture alone; the next report makes its own again.
        clock.restart();
        const bool drawn = Wartungtool->SaveGraphPicture();
        picture.push_back(clock.wallMs());
        pictureCpu.push_back(clock.cpuMs());
        if (!drawn) {
            std::fprintf(stderr, "the graph picture was not written\n");
            return 1;
        }
    }
    const double size = double(QFileInfo(file).size());
    std::printf("PDF maintenance report, 2 pages, %d plotted channels x %d samples, %.0f kB (median of %d runs)\n",
                Channels, lines, size / 1000.0, runs);
    std::printf("%-36s %10s %10s\n", "", "wall ms", "CPU ms");
    std::printf("%-36s %10.1f %10.1f\n", "whole report (build and write)", bench::median(whole),
                bench::median(wholeCpu));
    std::printf("%-36s %10.1f %10.1f\n", "page-2 graph alone (drawn to JPEG)", bench::median(picture),
                bench::median(pictureCpu));
    platform::installPrompts(nullptr);
    FreeWindows();
    return 0;
}
