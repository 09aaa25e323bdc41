// The PDF maintenance report: page 1 with the visit, the customer, the unit, both operating-hours tables and the
// checklist's results in framed boxes; page 2 the picture of the main window's graph.
#include "wartungtool.h"

#include "platform/localeformat.h"
#include "platform/pdfdocument.h"
#include "platform/prompts.h"
#include "platform/scope.h"
#include "platform/stringgrid.h"
#include "tools/betriebsstunden.h"
#include "tools/servicebericht.h"
#include "tools/toolhost.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

// Box widths that fit the page-1 grid: W2 is half of W1 and W4 twice W1, so boxes starting at the
// 10 margin fall on lefts 195.34, 288.01, 380.68 and 473.35 (10 + 185.34, then steps of 92.67);
// the W3 columns step 380.68, 426.51, 472.34, 518.17.
constexpr double W1 = 185.34, W2 = 92.67, W3 = 45.83, W4 = 370.68;
// Every text box is 14 high; its text sits Margin + Line = 2.1 inside each edge, so the text area
// is 14 - 4.2 = 9.8 high.
constexpr double BoxHeight = 14, BoxMargin = 2, LineWidth = 0.1;
// The graph picture on page 2 is drawn at 0,0 with this size.
constexpr double PageWidth = 595, PageHeight = 841;
const QString DotPicture = QStringLiteral(":/report/dot.png");

// A library call that failed: the report ends there.
class TPdfFailed : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Turns a library call's false result into TPdfFailed carrying the call's name; CreatePdfReport
// catches it and shows that name, so a single failing step abandons the whole document.
void need(bool Ok, const char *Call)
{
    if (!Ok)
        throw TPdfFailed(Call);
}

// A missing form or field gives an empty string, so the report still draws the empty box instead
// of dereferencing null.
QString lineText(const QLineEdit *Edit)
{
    return Edit ? Edit->text() : QString();
}

QString labelText(const QLabel *Label)
{
    return Label ? Label->text() : QString();
}

} // namespace

// Example: Name "Max Muster" and HouseMaker "A/B" become "Max_Muster_A_B_" followed by the short
// date text; spaces and slashes turn into underscores first.
QString TWartungtool::ProposedFileName(const QString &Name, const QString &HouseMaker, const QDate &Date)
{
    QString name = Name + QLatin1Char('_') + HouseMaker + QLatin1Char('_') + platform::ShortDateText(Date);
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    // The name and the house maker come from the controller's flash: nothing in them may name another folder.
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return name;
}

// Draws four thin strips of the dot picture: the top edge Width wide, the left and right edges
// Height tall, and the bottom edge Width + Line wide so that it also covers the corner under the
// right edge at Left + Width. The picture is loaded and selected on every call, so the dot stays
// the selected image afterwards.
void TWartungtool::DrawFrame(double Left, double Top, double Width, double Height, double Line)
{
    const int dot = Pdf->AddImageFromFile(DotPicture, 0);
    need(dot > 0, "load dot.png");
    need(Pdf->SelectImage(dot), "select dot.png");
    need(Pdf->DrawImage(Left, Top, Width, Line), "draw frame");
    need(Pdf->DrawImage(Left, Top, Line, Height), "draw frame");
    need(Pdf->DrawImage(Left + Width, Top, Line, Height), "draw frame");
    need(Pdf->DrawImage(Left, Top + Height, Width + Line, Line), "draw frame");
}

void TWartungtool::DrawTextBox(const QString &Text, int Option, double Left, double Top, double Width, double Height,
                               double Margin, double Line)
{
    const double inset = Margin + Line;
    need(Pdf->DrawTextBox(Left + inset, Top + inset, Width - 2 * inset, Height - 2 * inset, Text, Option),
         "draw text box");
    if (Line > 0)
        DrawFrame(Left, Top, Width, Height, Line);
}

// Returns the top that the next table uses: the first table at 282 puts its title at 310 and its
// boxes from 313 to 397, then returns 397; the second then puts its title at 425 and its last row
// of boxes at 512 to 526, above the "Wartung" heading at 540.
double TWartungtool::AddHoursTable(int Which, double Top)
{
    // Which 0 shows the snapshot stored at the last maintenance, which 1 the counters as read now.
    const platform::StringGrid *grid = nullptr;
    if (BetriebsStundenForm)
        grid = Which == 0 ? BetriebsStundenForm->letzteWartungStringGrid : BetriebsStundenForm->aktuelleStringGrid;
    const QString title = Which == 0 ? QStringLiteral("Betriebsstunden seit Inbetriebnahme")
                                     : QStringLiteral("Betriebsstunden seit letzter Wartung");
    need(Pdf->SetTextSize(10), "set text size");
    need(Pdf->DrawText(10, Top + 28, title), "draw text");
    need(Pdf->SetTextSize(8), "set text size");
    const double lefts[] = {10, 148.5, 287, 425.5};
    // Each entry is an offset below Top and a range of grid rows. Grid column 0 is the caption and
    // column 1 the value; each pair takes W2 + W3 = 138.5, the spacing of lefts. The range 5..7
    // fills only three of the four places.
    const std::pair<double, std::pair<int, int>> rows[] = {
        {31, {1, 4}}, {45, {5, 7}}, {59, {8, 11}}, {73, {12, 15}}, {87, {16, 19}}, {101, {20, 23}}, {115, {24, 27}}};
    for (const auto &[offset, range] : rows) {
        for (int row = range.first; row <= range.second; ++row) {
            const double left = lefts[row - range.first];
            DrawTextBox(grid ? grid->cell(0, row) : QString(), 0, left, Top + offset, W2, BoxHeight, BoxMargin,
                        LineWidth);
            DrawTextBox(grid ? grid->cell(1, row) : QString(), 0, left + W2, Top + offset, W3, BoxHeight, BoxMargin,
                        LineWidth);
        }
    }
    return Top + 115;
}

void TWartungtool::drawPage1(const QDateTime &Now)
{
    const TServiceberichtForm *report = ServiceberichtForm;
    // Every page-1 box shares the fixed height, margin and frame width, and only the text, left,
    // top and width differ; heading restores size 8 because every box assumes it.
    const auto box = [this](const QString &Text, double Left, double Top, double Width) {
        DrawTextBox(Text, 0, Left, Top, Width, BoxHeight, BoxMargin, LineWidth);
    };
    const auto heading = [this](double Size, double Top, const QString &Text) {
        need(Pdf->SetTextSize(Size), "set text size");
        need(Pdf->DrawText(10, Top, Text), "draw text");
        need(Pdf->SetTextSize(8), "set text size");
    };
    const auto align = [this](int Align) { need(Pdf->SetTextAlign(Align), "set text alignment"); };
    const QString marks = report ? report->SatisfactionDigits() : QStringLiteral("00");
    // Each satisfaction digit is shown one higher, so the default "00" prints 1 for both. Position
    // 1 is the unit's mark and position 0 the service's.
    const auto mark = [&marks](int Position) { return QString::number(marks.at(Position).digitValue() + 1); };

    heading(12, 20, QStringLiteral("Wartung Talmor"));
    box(QStringLiteral("Datum [TTMMJJJJ] / Uhrzeit [hhmm]"), 10, 26, W1);
    box(QStringLiteral("Datum"), 195.34, 26, W2);
    box(QLocale::c().toString(Now.date(), QStringLiteral("dd.MM.yyyy")), 288.01, 26, W2);
    box(QStringLiteral("Uhrzeit"), 380.68, 26, W2);
    box(platform::ShortTimeText(Now.time()), 473.35, 26, W2);

    heading(10, 54, QStringLiteral("Kundendaten"));
    box(QStringLiteral("Name:"), 10, 57, W2);
    box(lineText(report ? report->nameEdit : nullptr), 102.67, 57, W1);
    box(QStringLiteral("Haushersteller"), 288.01, 57, W2);
    box(lineText(report ? report->resellerEdit : nullptr), 380.68, 57, W1);
    box(QStringLiteral("Straße:"), 10, 71, W2);
    box(lineText(report ? report->strasseEdit : nullptr), 102.67, 71, W1);
    // Alignment 1 is used only for the meter columns and is reset to 0 after them, so the boxes
    // that follow are aligned as before.
    align(1);
    box(QStringLiteral("Alt"), 380.68, 71, W3);
    box(QStringLiteral("Neu"), 426.51, 71, W3);
    box(QStringLiteral("Verbrauch"), 472.34, 71, W3);
    align(0);
    // Each row pairs the customer's address or phone on the left with one meter on the right: old
    // reading label, new reading edit, consumption label and the unit kWh.
    const struct
    {
        double Top;
        const char *Caption, *Meter;
        const QLineEdit *Edit;
        const QLineEdit *Reading;
        const QLabel *Old, *Used;
    } meterRows[] = {
        {85, "Anschrift:", "Zählerstand HT:", report ? report->plzOrtEdit : nullptr, report ? report->HTEdit : nullptr,
         report ? report->HTAltLbl : nullptr, report ? report->HTVerbrauchLbl : nullptr},
        {99, "Tel.:", "Zählerstand NT:", report ? report->tlfEdit : nullptr, report ? report->NTEdit : nullptr,
         report ? report->NTAltLbl : nullptr, report ? report->NTVerbrauchLbl : nullptr}};
    for (const auto &r : meterRows) {
        box(QString::fromUtf8(r.Caption), 10, r.Top, W2);
        box(lineText(r.Edit), 102.67, r.Top, W1);
        box(QString::fromUtf8(r.Meter), 288.01, r.Top, W2);
        align(1);
        box(labelText(r.Old), 380.68, r.Top, W3);
        box(lineText(r.Reading), 426.51, r.Top, W3);
        box(labelText(r.Used), 472.34, r.Top, W3);
        box(QStringLiteral("kWh"), 518.17, r.Top, W3);
        align(0);
    }
    box(QStringLiteral("Filterbestellung: "), 10, 116, W1);
    box(QStringLiteral("G4"), 195.34, 116, W2);
    box(lineText(report ? report->G4Edit : nullptr) + QStringLiteral(" stk"), 288.01, 116, W2);
    box(QStringLiteral("F7"), 380.68, 116, W2);
    box(lineText(report ? report->F7Edit : nullptr) + QStringLiteral(" stk"), 473.35, 116, W2);
    box(QStringLiteral("Bemerkung: "), 10, 130, W1);
    box(report ? report->BemerkungEdit->toPlainText() : QString(), 195.34, 130, W4);
    box(QStringLiteral("Kundenzufridenheit Anlage: "), 10, 150, W1);
    box(mark(1), 195.34, 150, W4);
    box(QStringLiteral("Kundenzufridenheit Service: "), 10, 164, W1);
    box(mark(0), 195.34, 164, W4);

    heading(10, 192, QStringLiteral("Modulaten"));
    box(QStringLiteral("Gerätetyp:"), 10, 195, W1);
    box(QStringLiteral("Talmor LT"), 195.34, 195, W2);
    box(QStringLiteral("Software"), 10, 209, W1);
    box(QStringLiteral("HP/NP/ZBP"), 195.34, 209, W2);
    box(VersionText, 288.01, 209, W2);
    box(QStringLiteral("Hardware"), 10, 223, W1);
    box(QStringLiteral("Ident-Nummer"), 195.34, 223, W2);
    box(HardwareIdLbl->text(), 288.01, 223, W2);

    heading(10, 251, QStringLiteral("Luftgerät"));
    const struct
    {
        double Top;
        const char *Left;
        const QLabel *LeftValue;
        const char *Right;
        const QLabel *RightValue;
    } unitRows[] = {{254, "Gerätetyp:", TypeLbl, "Serien-Nr.", FortlaufendeNrLbl},
                    {268, "Serien", SerieLbl, "Produktionswoche", ProduktionswocheLbl},
                    {282, "Version Leistungsteil", LeistungsteilLbl, "FU-Software", FuSoftwareLbl}};
    // Without a read ID number the labels hold nothing of this unit: the report says so instead.
    const QString notRead = QStringLiteral("nicht gelesen");
    for (const auto &r : unitRows) {
        box(QString::fromUtf8(r.Left), 10, r.Top, W1);
        box(IdNumberRead ? r.LeftValue->text() : notRead, 195.34, r.Top, W2);
        box(QString::fromUtf8(r.Right), 288.01, r.Top, W2);
        box(IdNumberRead ? r.RightValue->text() : notRead, 380.68, r.Top, W1);
    }

    // The inner call runs first, so the last-maintenance table starts at 282 and the current
    // counters follow below it at the returned top.
    AddHoursTable(1, AddHoursTable(0, 282));

    heading(10, 540, QStringLiteral("Wartung"));
    // Draws a step's name box and, beside it, its result box W2 wide.
    const auto result = [this, &box](int Step, double Top, double NameLeft, double NameWidth, double ResultLeft) {
        box(WartungSteps::StepName(Step), NameLeft, Top, NameWidth);
        box(ResultText(Step), ResultLeft, Top, W2);
    };
    // Each row: its top, the step on the left and the one on the right (-1: none).
    const int rows[][3] = {{543, 1, 4},  {557, 2, 5},   {571, 3, 6},   {585, 7, 8},   {605, 29, -1}, {619, 30, 31},
                           {639, 9, 10}, {653, 11, 12}, {667, 13, 14}, {681, 15, 16}, {695, 17, 18}};
    // Step 31 is the only right-hand step with a narrow name box, W2 wide with its result at
    // 380.68; the others use a W1 name box that ends at 473.35, where their result starts and runs
    // to the page's right column edge at 566.02.
    for (const auto &row : rows) {
        result(row[1], row[0], 10, W1, 195.34);
        if (row[2] == 31)
            result(31, row[0], 288.01, W2, 380.68);
        else if (row[2] >= 0)
            result(row[2], row[0], 288.01, W1, 473.35);
    }
}

bool TWartungtool::SaveGraphPicture()
{
    // Each call replaces the previous temporary folder, which deletes the picture saved into it
    // before.
    m_graphFolder = std::make_unique<QTemporaryDir>();
    m_graphPicture.clear();
    // Not in the current folder: a file of the user's there would be replaced, a read-only one would end the report.
    const QString file = m_graphFolder->filePath(QStringLiteral("graph.jpeg"));
    // The report is the record of the whole visit: every line of it, not the page on view.
    const bool written = Host ? Host->SaveWholeGraphPicture(file, GraphPicture) : GraphPicture && GraphPicture(file);
    // The path is recorded only on success, so CreatePdfReport's check of an empty path retries
    // the save.
    if (!m_graphFolder->isValid() || !written)
        return false;
    m_graphPicture = file;
    return true;
}

void TWartungtool::saveReport(const QDateTime &Now)
{
    const QString proposal =
        ProposedFileName(lineText(ServiceberichtForm ? ServiceberichtForm->nameEdit : nullptr),
                         lineText(ServiceberichtForm ? ServiceberichtForm->resellerEdit : nullptr), Now.date());
    // Loops until the file is written or the dialog is cancelled; each pass starts again from the
    // proposed name in the current folder.
    for (;;) {
        QString chosen = proposal;
        if (!platform::prompts().saveFileName(QStringLiteral("Save your text or word file"), QDir::currentPath(),
                                              QStringLiteral("PDF (*.pdf)"), chosen, true) ||
            chosen.isEmpty()) {
            platform::prompts().showMessage(QStringLiteral("Save file was cancelled"));
            return;
        }
        // A suffix is added only when the name has none, so "bericht" becomes "bericht.pdf", while
        // "bericht.txt" is written as typed.
        if (QFileInfo(chosen).suffix().isEmpty()) {
            chosen += QStringLiteral(".pdf");
            // The dialog asked about the name as typed; the file written is this one.
            if (QFileInfo::exists(chosen) &&
                platform::prompts().messageDlg(chosen + QStringLiteral(" existiert bereits. Ersetzen?"),
                                               platform::MsgType::Confirmation,
                                               platform::YesNo) != platform::Button::Yes)
                continue;
        }
        if (Pdf->SaveToFile(chosen))
            return;
        // The run's report exists only here: the technician chooses another place.
        const QString why = Pdf->SaveError();
        platform::prompts().showMessage(QStringLiteral("PDF-Bericht konnte nicht gespeichert werden: ") + chosen +
                                        (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
    }
}

bool TWartungtool::CreatePdfReport()
{
    if (!Pdf) {
        platform::prompts().showMessage(QStringLiteral("PDF-Bericht nicht erstellt: keine PDF-Bibliothek"));
        return false;
    }
    // The same moment stamps the page's date and time and the proposed file name, so both agree.
    const QDateTime now = ReportClock ? ReportClock() : QDateTime::currentDateTime();
    bool built = true;
    try {
        need(Pdf->SetPageSize(QStringLiteral("A4")), "set page size");
        // The dot picture is selected before page 1 so the frames have an image to draw with.
        need(Pdf->SetOrigin(1), "set origin");
        const int dot = Pdf->AddImageFromFile(DotPicture, 0);
        need(dot > 0, "load dot.png");
        need(Pdf->SelectImage(dot), "select dot.png");
        drawPage1(now);
        // A picture saved before this call is reused; only without one is the graph saved now.
        need(!m_graphPicture.isEmpty() || SaveGraphPicture(), "save graph.jpeg");
        const int picture = Pdf->AddImageFromFile(m_graphPicture, 0);
        need(picture > 0, "load graph.jpeg");
        need(Pdf->SelectImage(picture), "select graph.jpeg");
        // The graph goes on a second page and fills it from the origin.
        need(Pdf->NewPage(), "new page");
        need(Pdf->DrawImage(0, 0, PageWidth, PageHeight), "draw graph.jpeg");
    } catch (const TPdfFailed &e) {
        built = false;
        platform::prompts().showMessage(QStringLiteral("PDF-Bericht nicht erstellt: ") + QString::fromUtf8(e.what()));
    }
    // Only a complete document is offered for saving; a failed build has already shown its
    // message.
    if (built)
        saveReport(now);
    // Whatever happened, the next report starts with an empty document.
    Pdf->RemoveDocument(Pdf->SelectedDocument());
    // Resetting the folder removes the temporary graph file, and clearing the path makes the next
    // report save a fresh picture.
    m_graphFolder.reset();
    m_graphPicture.clear();
    return built;
}
