// The PDF maintenance report: its calls to the PDF library for a fixture report, the file name it proposes, and
// how it ends when the technician cancels, a call fails or the file cannot be written; one real PDF.
#include "platform/pdfdocument.h"
#include "platform/stringgrid.h"
#include "support/recordingpdf.h"
#include "support/testsupport.h"
#include "tools/betriebsstunden.h"
#include "tools/servicebericht.h"
#include "tools/wartungtool.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using testsupport::RecordingPdfDocument;

class TestWartungReport : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TServiceberichtForm> m_report;
    std::unique_ptr<TBetriebsStundenForm> m_hours;
    std::unique_ptr<TWartungtool> m_tool;
    RecordingPdfDocument *m_pdf = nullptr;
    QString m_previousFolder;

    QString folder() const { return m_dir->path() + QLatin1Char('/'); }

private slots:
    void init()
    {
        // Each test gets a new temporary folder, which the tests below use as the only place
        // report files may land.
        m_dir = std::make_unique<QTemporaryDir>();
        m_previousFolder = QDir::currentPath();
        // The working folder moves into the temporary folder, so files the tool writes by relative
        // name land there and the save dialog starts there. reportCalls checks both the dialog's
        // folder and that the graph picture left nothing behind in it.
        QDir::setCurrent(m_dir->path());
        m_report = std::make_unique<TServiceberichtForm>();
        m_hours = std::make_unique<TBetriebsStundenForm>();
        // The tool reaches the two forms through these globals, so both are set before the tool is
        // built and before any report is made.
        ServiceberichtForm = m_report.get();
        BetriebsStundenForm = m_hours.get();
        m_tool = std::make_unique<TWartungtool>();
        auto pdf = std::make_unique<RecordingPdfDocument>();
        // This pointer watches the recording document, but the tool owns it. It is valid only
        // while m_tool->Pdf still holds that object, and the real-PDF tests replace it.
        m_pdf = pdf.get();
        m_tool->Pdf = std::move(pdf);
        // A fixed clock keeps the proposed file name and the report's date and time the same on
        // every run, so they can be compared with fixed strings.
        m_tool->ReportClock = [] { return QDateTime(QDate(2025, 3, 7), QTime(9, 5, 42)); };
        // A solid dark cyan 64 x 48 JPEG stands in for the graph. realPdfOfTwoA4Pages looks for
        // that colour on page 2, and the JPEG writer's result is passed back as success or
        // failure.
        m_tool->GraphPicture = [](const QString &file) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            return picture.save(file, "JPEG");
        };

        TServiceberichtForm &r = *m_report;
        r.nameEdit->setText(QStringLiteral("Jürgen Groß"));
        r.strasseEdit->setText(QStringLiteral("Hauptstraße 5"));
        r.plzOrtEdit->setText(QStringLiteral("12345 Öhringen"));
        r.tlfEdit->setText(QStringLiteral("0711 123"));
        r.resellerEdit->setText(QStringLiteral("Haus / Bau"));
        r.G4Edit->setText(QStringLiteral("2"));
        r.F7Edit->setText(QStringLiteral("1"));
        r.HTAltLbl->setText(QStringLiteral("12345"));
        r.HTEdit->setText(QStringLiteral("13000"));
        r.NTAltLbl->setText(QStringLiteral("6789"));
        r.NTEdit->setText(QStringLiteral("7000"));
        r.SetSatisfaction(QStringLiteral("23"));
        r.BemerkungEdit->setPlainText(QStringLiteral("Filter gewechselt"));
        // Rows 1 to 27 of column 1 in both hours grids get distinct values (1001 to 1027 and 501
        // to 527), so each cell can be told apart in the page 1 text.
        for (int row = 1; row <= 27; ++row) {
            m_hours->aktuelleStringGrid->setCell(1, row, QString::number(1000 + row));
            m_hours->letzteWartungStringGrid->setCell(1, row, QString::number(500 + row));
        }
        m_tool->IDNrEdit->setText(QStringLiteral("60002412431000421213021"));
        // Marks the ID number as read, so the report takes the unit's values from the labels.
        // unreadIdNumberIsMarked turns this off.
        m_tool->IdNumberRead = true;
        m_tool->VersionText = QStringLiteral("1245/312/107");
        // Each pair is a step number and its bits value, stored under that step in StepResults.
        const std::pair<int, int> results[] = {{1, 4}, {2, 2}, {3, 4}, {4, 1}, {9, 64}, {10, 16}, {29, 64}, {30, 16}};
        for (const auto &[step, bits] : results)
            m_tool->StepResults[step] = {step, bits};
    }

    void cleanup()
    {
        // The tool is destroyed first, while the forms the globals point at still exist. The
        // globals are then cleared before the forms go, so no global is left pointing at a
        // destroyed form.
        m_tool.reset();
        ServiceberichtForm = nullptr;
        BetriebsStundenForm = nullptr;
        m_report.reset();
        m_hours.reset();
        // The old working folder is restored before the temporary folder is removed, so the
        // process never sits in a deleted folder.
        QDir::setCurrent(m_previousFolder);
        m_dir.reset();
    }

    void reportCalls()
    {
        // The scripted prompts answer the save dialog in place of the technician and collect every
        // unexpected or wrong prompt in failures().
        testsupport::ScopedPrompts script;
        script->answerSaveFile(folder() + QStringLiteral("bericht.pdf"));
        QVERIFY(m_tool->CreatePdfReport());
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join('\n')));

        // The save dialog as the technician sees it.
        const platform::ScriptedPrompts::Shown &dialog = script->shown().last();
        QCOMPARE(dialog.text, QStringLiteral("Save your text or word file"));
        QCOMPARE(QDir(dialog.dir), QDir(m_dir->path()));
        QCOMPARE(dialog.filter, QStringLiteral("PDF (*.pdf)"));
        // The proposed name joins name, maker and date (day-month-year) with underscores. Each
        // blank and the slash in the maker become underscores, so " / " turns into three.
        QCOMPARE(dialog.proposed, QStringLiteral("Jürgen_Groß_Haus___Bau_07-03-2025"));
        QCOMPARE(m_pdf->saved, QStringList{folder() + QStringLiteral("bericht.pdf")});

        const QStringList &calls = m_pdf->calls;
        // The report opens by setting A4, the top-left origin and loading the dot picture that
        // later draws every frame line.
        QCOMPARE(calls.mid(0, 4),
                 (QStringList{"SetPageSize A4", "SetOrigin 1", "AddImageFromFile dot.png 0", "SelectImage 1"}));
        // Page 1, text by text.
        QFile golden(QStringLiteral(KORVEL_FIXTURES_DIR "/wartung_report_page1.txt"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const QStringList expected = QString::fromUtf8(golden.readAll()).split('\n', Qt::SkipEmptyParts);

        // The golden file holds page 1's text calls in order, one per line. Empty lines are
        // dropped so a trailing newline does not count.
        QCOMPARE(m_pdf->textCalls(), expected);
        // Every box has its frame: the dot picture stretched along its four sides.
        const int first = int(calls.indexOf(QStringLiteral("DrawTextBox 12.10 28.10 181.14 9.80 0 Datum [TTMMJJJJ] / "
                                                           "Uhrzeit [hhmm]")));
        QVERIFY(first > 0);
        // The frame lies 2.10 outside the text box on every side: 12.10 - 2.10 = 10.00 left, 28.10
        // - 2.10 = 26.00 top, and 26.00 + 14.00 = 40.00 bottom. The bottom line is 0.10 longer
        // than the top one (185.44), so it also covers the corner left by the right edge.
        QCOMPARE(calls.mid(first + 1, 6),
                 (QStringList{"AddImageFromFile dot.png 0", "SelectImage 1", "DrawImage 10.00 26.00 185.34 0.10",
                              "DrawImage 10.00 26.00 0.10 14.00", "DrawImage 195.34 26.00 0.10 14.00",
                              "DrawImage 10.00 40.00 185.44 0.10"}));
        // Page 2: the graph over the whole page; then the file, then the document goes.
        const int page2 = int(calls.indexOf(QStringLiteral("NewPage")));
        // The graph is loaded as image 2 just before the page break. It is then drawn over all 595
        // x 841 points of page 2, saved, and the document is removed.
        QCOMPARE(calls.mid(page2 - 2), (QStringList{"AddImageFromFile graph.jpeg 0", "SelectImage 2", "NewPage",
                                                    "DrawImage 0.00 0.00 595.00 841.00", "SaveToFile bericht.pdf",
                                                    "SelectedDocument", "RemoveDocument 1"}));
        // The picture was a temporary file, gone with the report.
        QVERIFY(!QFileInfo::exists(folder() + QStringLiteral("graph.jpeg")));
    }

    void unreadIdNumberIsMarked()
    {
        // The read failed: the labels may still show another unit's values, the report shows none of them.
        m_tool->IdNumberRead = false;
        testsupport::ScopedPrompts script;
        script->answerSaveFile(folder() + QStringLiteral("bericht.pdf"));
        QVERIFY(m_tool->CreatePdfReport());
        const QStringList texts = m_pdf->textCalls();
        for (const char *at : {"197.44 256.10 88.47", "382.78 256.10 181.14", "197.44 270.10 88.47",
                               "382.78 270.10 181.14", "197.44 284.10 88.47", "382.78 284.10 181.14"})
            QVERIFY2(texts.contains(QStringLiteral("DrawTextBox %1 9.80 0 nicht gelesen").arg(QLatin1String(at))), at);
        // The text derived from the ID number must be absent when the read failed.
        QVERIFY(!texts.join('\n').contains(QStringLiteral("QZV 3H-L")));
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join('\n')));
    }

    void hoursTableTops()
    {
        // Each hours table takes 115 points: the top 282 gives 397, and 397 gives 512. The heading
        // sits 28 points below the top, at 310 and 425.
        QCOMPARE(m_tool->AddHoursTable(0, 282), 397.0);
        QCOMPARE(m_tool->AddHoursTable(1, 397), 512.0);
        QVERIFY(m_pdf->calls.contains(QStringLiteral("DrawText 10.00 310.00 Betriebsstunden seit Inbetriebnahme")));
        QVERIFY(m_pdf->calls.contains(QStringLiteral("DrawText 10.00 425.00 Betriebsstunden seit letzter Wartung")));
    }

    void proposedFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("file");
        QTest::newRow("blanks and slash") << "Max Mustermann"
                                          << "Bau/Haus GmbH"
                                          << "Max_Mustermann_Bau_Haus_GmbH_07-03-2025";
        QTest::newRow("umlauts kept") << "Müller"
                                      << "Öko"
                                      << "Müller_Öko_07-03-2025";
        // Backslash, colon, asterisk, question mark, quote, angle brackets and pipe each become
        // one underscore, while dots stay. The five characters after "b" give five underscores,
        // plus the separator before the date.
        QTest::newRow("other folders") << "..\\x:y"
                                       << "a*b?\"<>|"
                                       << ".._x_y_a_b______07-03-2025";
        // Tab and newline are replaced like the other characters. The empty maker still keeps both
        // separators, hence the two underscores before the date.
        QTest::newRow("control characters") << QString("a\tb\nc") << ""
                                            << "a_b_c__07-03-2025";
        QTest::newRow("empty fields") << ""
                                      << ""
                                      << "__07-03-2025";
    }
    void proposedFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, maker);
        QFETCH(QString, file);
        // The date is passed in, so the clock set in init plays no part here.
        QCOMPARE(TWartungtool::ProposedFileName(name, maker, QDate(2025, 3, 7)), file);
    }

    void cancelSavesNothing()
    {
        testsupport::ScopedPrompts script;
        // An empty answer stands for the technician cancelling the save dialog.
        script->answerSaveFile(QString());
        script->expectMessage(QStringLiteral("Save file was cancelled"));
        // A cancelled save still counts as a finished report: true is returned, nothing is saved
        // and the document is removed once.
        QVERIFY(m_tool->CreatePdfReport());
        QVERIFY(m_pdf->saved.isEmpty());
        QCOMPARE(m_pdf->removed, 1);
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join('\n')));
        // No scripted answer or expected message may be left unused.
        QCOMPARE(script->pending(), 0);
    }

    void failureMidWayEndsTheReport()
    {
        testsupport::ScopedPrompts script;
        // The recording document fails its 20th DrawTextBox call. The test then expects 20 such
        // calls in the log, the failing one included, and no page break after it.
        m_pdf->failAt.insert(QStringLiteral("DrawTextBox"), 20);
        script->expectMessage(QStringLiteral("PDF-Bericht nicht erstellt: draw text box"));
        // The failure ends the report with false and a message naming the failed call, and the
        // document is still removed.
        QVERIFY(!m_tool->CreatePdfReport());
        QCOMPARE(m_pdf->removed, 1);
        QCOMPARE(m_pdf->calls.filter(QStringLiteral("DrawTextBox")).size(), 20);
        QVERIFY(!m_pdf->calls.contains(QStringLiteral("NewPage")));

        // The next report starts with a document of its own and goes through.
        m_pdf->failAt.clear();
        m_pdf->calls.clear();
        script->answerSaveFile(folder() + QStringLiteral("zweiter.pdf"));
        QVERIFY(m_tool->CreatePdfReport());
        // A clean log that starts again with SetPageSize shows the second report builds its own
        // document from the start. Two removals in total mean each report freed its own document.
        QCOMPARE(m_pdf->calls.first(), QStringLiteral("SetPageSize A4"));
        QCOMPARE(m_pdf->saved, QStringList{folder() + QStringLiteral("zweiter.pdf")});
        QCOMPARE(m_pdf->removed, 2);
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join('\n')));
    }

    void failedSaveAsksAgain()
    {
        testsupport::ScopedPrompts script;
        // Only the first save fails. The tool then reports it and opens the dialog again, so two
        // answers are scripted.
        m_pdf->savesToFail = 1;
        script->answerSaveFile(folder() + QStringLiteral("nur-lesen/bericht.pdf"));
        script->expectMessage(QStringLiteral("PDF-Bericht konnte nicht gespeichert werden"));
        // A name without extension gets ".pdf".
        script->answerSaveFile(folder() + QStringLiteral("bericht"));
        QVERIFY(m_tool->CreatePdfReport());
        // Only the second, successful save is logged, with ".pdf" added to the name.
        QCOMPARE(m_pdf->saved, QStringList{folder() + QStringLiteral("bericht.pdf")});
        QCOMPARE(m_pdf->removed, 1);
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join('\n')));
        QCOMPARE(script->pending(), 0);
    }

    void realPdfOfTwoA4Pages()
    {
        // The real Qt document replaces the recording one, so the fixture report is written as a
        // genuine PDF.
        m_tool->Pdf = std::make_unique<platform::QtPdfDocument>();
        testsupport::ScopedPrompts script;
        const QString file = folder() + QStringLiteral("wartung.pdf");
        script->answerSaveFile(file);
        QVERIFY(m_tool->CreatePdfReport());
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join('\n')));
        QVERIFY(QFileInfo(file).size() > 1000);
        QFile pdf(file);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        // The size and header checks above still run without pdfinfo; everything after this needs
        // it.
        if (pdfinfo.isEmpty())
            QSKIP("pdfinfo is not installed");
        QProcess info;
        info.start(pdfinfo, {file});
        QVERIFY(info.waitForFinished(20000));
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("(A4)")), qPrintable(out));

        // Rendered as a reader shows it: the heading at the top of page 1 (origin top-left), its foot empty, and
        // page 2 covered by the graph's picture.
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (!pdftoppm.isEmpty()) {
            QProcess render;
            // At 36 dpi a page is half its size in points, so A4's 595 x 842 points become 298 x
            // 421 pixels, and the top-left crop below covers about the first 22 points of height.
            render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-png"), file,
                                    folder() + QStringLiteral("page")});
            QVERIFY(render.waitForFinished(20000));
            const QImage page1(folder() + QStringLiteral("page-1.png"));
            const QImage page2(folder() + QStringLiteral("page-2.png"));
            QCOMPARE(page1.size(), QSize(298, 421));
            QCOMPARE(page2.size(), page1.size());
            // Returns true if any pixel of page 1 in the area, edges included, has a grey value
            // under 128.
            const auto darkIn = [&page1](const QRect &area) {
                for (int y = area.top(); y <= area.bottom(); ++y)
                    for (int x = area.left(); x <= area.right(); ++x)
                        if (qGray(page1.pixel(x, y)) < 128)
                            return true;
                return false;
            };
            QVERIFY(darkIn(QRect(5, 4, 60, 7)));      // "Wartung Talmor", baseline at 20 pt
            QVERIFY(!darkIn(QRect(0, 360, 298, 60))); // below the last checklist row
            // The centre and two opposite corners of page 2 must all show the graph's dark cyan,
            // so the picture fills the whole page.
            for (const QPoint &at : {QPoint(149, 210), QPoint(2, 2), QPoint(295, 418)}) {
                const QColor c = page2.pixelColor(at);
                QVERIFY2(c.red() < 40 && c.green() > 100 && c.blue() > 100, qPrintable(c.name()));
            }
        }

        // The document is gone: the next report is a fresh one of two pages again.
        const QString second = folder() + QStringLiteral("wartung2.pdf");
        script->answerSaveFile(second);
        QVERIFY(m_tool->CreatePdfReport());
        // The second report reuses the pdfinfo process and needs the second file to have two pages
        // again, not four.
        info.start(pdfinfo, {second});
        QVERIFY(info.waitForFinished(20000));
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))));
    }

    void remarksStayWholeInTheirBox_data()
    {
        QTest::addColumn<QString>("remarks");
        QTest::addColumn<bool>("cut");
        QTest::newRow("two lines") << QStringLiteral("Filter gewechselt, Gerät läuft ruhig.\nKunde bittet um Rückruf "
                                                     "wegen Wartungsvertrag")
                                   << false;
        QString wide;
        for (int i = 1; i <= 14; ++i)
            wide += QStringLiteral("Wort%1 lang ").arg(i);
        // Fourteen word pairs are wider than one line of the box but must still be drawn in full.
        QTest::newRow("one line wider than the box") << wide.trimmed() << false;
        QString longer;
        for (int i = 1; i <= 120; ++i)
            longer += QStringLiteral("Bemerkung%1 ").arg(i);
        // 120 words are more than the box holds, so the drawn text must be cut.
        QTest::newRow("more than the box holds") << longer.trimmed() << true;
    }
    void remarksStayWholeInTheirBox()
    {
        QFETCH(QString, remarks);
        QFETCH(bool, cut);
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // The words' positions come from pdftotext's bounding-box output, so without it the test
        // is skipped.
        if (pdftotext.isEmpty())
            QSKIP("pdftotext is not installed");
        m_report->BemerkungEdit->setPlainText(remarks);
        m_tool->Pdf = std::make_unique<platform::QtPdfDocument>();
        testsupport::ScopedPrompts script;
        const QString file = folder() + QStringLiteral("bemerkung.pdf");
        script->answerSaveFile(file);
        QVERIFY(m_tool->CreatePdfReport());
        QProcess words;
        words.start(pdftotext, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                QStringLiteral("-bbox"), file, QStringLiteral("-")});
        QVERIFY(words.waitForFinished(20000));
        // The words drawn in the remarks' row (between the rows above and below it), in reading order.
        const QRectF inner(197.44, 132.10, 366.48, 9.80);
        const QRegularExpression word(QStringLiteral(
            R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
        QStringList shown;
        auto it = word.globalMatch(QString::fromUtf8(words.readAllStandardOutput()));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QRectF at(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
            // Only words centred in the band from 130 to 150 points and right of the box's left
            // edge belong to the remarks, which leaves out the row label left of the box.
            if (at.center().y() < 130 || at.center().y() > 150 || at.center().x() < inner.left())
                continue;
            // A word may spill at most half a point past the box on any side.
            QVERIFY2(inner.adjusted(-0.5, -0.5, 0.5, 0.5).contains(at), qPrintable(m.captured(5)));
            shown << m.captured(5);
        }
        // The newline in the remarks becomes a blank, because the drawn words are joined with
        // blanks for the comparison.
        const QString whole = QString(remarks).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString drawn = shown.join(QLatin1Char(' '));
        if (!cut) {
            QCOMPARE(drawn, whole);
        } else {
            // Cut, and marked as cut: what is drawn is the beginning of the remarks.
            QVERIFY2(drawn.endsWith(QStringLiteral("…")), qPrintable(drawn));
            // More than 200 characters must be drawn, and without the final ellipsis they must be
            // the exact start of the remarks.
            QVERIFY2(drawn.size() > 200 && whole.startsWith(drawn.chopped(1)), qPrintable(drawn));
        }
    }
};

QTEST_MAIN(TestWartungReport)
#include "test_wartung_report.moc"
