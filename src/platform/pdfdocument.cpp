/*
 * Draws a PDF in memory through a QPainter on a QPdfWriter that writes into a QBuffer. painter()
 * begins the document on the first call of any method, and every drawing call goes through it.
 * Once SaveToFile has ended the painter, painter() returns null, so later drawing fails. drop()
 * clears the document, its pictures and the text settings, and RemoveDocument uses it so the next
 * call begins a new document with a new handle. DrawTextBox shrinks the text to fit its box, using
 * wrappedLines to lay it out.
 */
#include "pdfdocument.h"

#include "filewriter.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>

namespace platform {

namespace {
// At 72 dots per inch one device unit is one point, so callers' coordinates are used as they are.
constexpr int PointsPerInch = 72;
}

QtPdfDocument::QtPdfDocument() = default;

QtPdfDocument::~QtPdfDocument()
{
    drop();
}

QPainter *QtPdfDocument::painter()
{
    // Once begun, this gives null after SaveToFile has ended the painter or after begin failed, so
    // no second document starts until drop() clears m_begun.
    if (m_begun)
        return m_painter && m_painter->isActive() ? m_painter.get() : nullptr;
    m_begun = true;
    // m_nextHandle is never reset, so a removed document's handle never names a later one.
    m_handle = m_nextHandle++;
    m_buffer = std::make_unique<QBuffer>();
    m_buffer->open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(m_buffer.get());
    m_writer->setResolution(PointsPerInch);
    m_writer->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    m_writer->setCreator(QStringLiteral("Korvel"));
    m_painter = std::make_unique<QPainter>();
    // On failure m_begun stays true and the painter is gone, so every later call fails until the
    // document is removed.
    if (!m_painter->begin(m_writer.get())) {
        m_painter.reset();
        return nullptr;
    }
    m_painter->setRenderHint(QPainter::Antialiasing);
    return m_painter.get();
}

void QtPdfDocument::drop()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
    m_writer.reset();
    m_buffer.reset();
    m_finished.clear();
    m_images.clear();
    m_imageFiles.clear();
    // m_nextHandle and m_saveError survive, so handles keep rising and the last save error stays
    // readable.
    m_selected = 0;
    m_textSize = 12;
    m_align = 0;
    m_begun = false;
    m_handle = 0;
}

bool QtPdfDocument::SetPageSize(const QString &Name)
{
    // The name is compared ignoring case, so "a4" passes; a passing call also begins the document.
    return Name.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0 && painter();
}

bool QtPdfDocument::SetOrigin(int Option)
{
    return Option == 1 && painter();
}

int QtPdfDocument::AddImageFromFile(const QString &FileName, int)
{
    if (!painter())
        return 0;
    // The same file name gives its first id without reading the file again; two different paths to
    // one file get two ids.
    const auto known = m_imageFiles.constFind(FileName);
    if (known != m_imageFiles.constEnd())
        return known.value();
    QImage image(FileName);
    if (image.isNull())
        return 0;
    // No single picture is ever removed, so ids run 1, 2, 3 in load order and 0 stays free to mean
    // failure.
    const int id = int(m_images.size()) + 1;
    m_images.insert(id, image);
    m_imageFiles.insert(FileName, id);
    return id;
}

bool QtPdfDocument::SelectImage(int Id)
{
    if (!painter() || !m_images.contains(Id))
        return false;
    m_selected = Id;
    return true;
}

bool QtPdfDocument::SetTextSize(double Size)
{
    if (!painter() || Size <= 0)
        return false;
    m_textSize = Size;
    return true;
}

bool QtPdfDocument::SetTextAlign(int Align)
{
    if (!painter() || (Align != 0 && Align != 1))
        return false;
    m_align = Align;
    return true;
}

namespace {
QFont textFont(double size)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(size);
    return font;
}
} // namespace

bool QtPdfDocument::DrawText(double Left, double Top, const QString &Text)
{
    QPainter *p = painter();
    if (!p)
        return false;
    p->setFont(textFont(m_textSize));
    p->setPen(Qt::black);
    p->drawText(QPointF(Left, Top), Text);
    return true;
}

namespace {
// A text that does not fit its box at the set size is drawn smaller, down to this size; below it, the lines that fit
// are drawn and the last one ends in the mark.
constexpr double SmallestBoxTextSize = 4;
constexpr double BoxTextSizeStep = 0.5;
const QString CutMark = QStringLiteral("\u2026");

// The text in the lines that fill Width: its own line breaks kept, words broken only where one is wider than Width.
QStringList wrappedLines(const QString &Text, const QFont &Font, double Width, QPaintDevice *Device)
{
    QString text = Text;
    // "\r\n" becomes one "\n" before lone "\r" are replaced, so "a\r\nb" gives two paragraphs, not
    // a blank line between them.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, Font, Device);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(Width);
            // Trimming drops the spaces left at wrap points, so right-aligned lines end flush with
            // the box.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            any = true;
        }
        layout.endLayout();
        // A paragraph that yields no line still adds an empty one, keeping the text's blank lines.
        if (!any)
            lines << QString();
    }
    return lines;
}
} // namespace

bool QtPdfDocument::DrawTextBox(double Left, double Top, double Width, double Height, const QString &Text, int)
{
    QPainter *p = painter();
    if (!p || Width < 0 || Height < 0)
        return false;
    // When the set size is already below 4, that size is the floor, so text is never drawn larger
    // than set.
    const double smallest = std::min(m_textSize, SmallestBoxTextSize);
    QFont font = textFont(m_textSize);
    QStringList lines;
    // Each round tries 0.5 smaller: from 12 that is 12, 11.5, … down to 4, at most 17 layouts, and
    // the clamp makes the last try exactly the floor.
    for (double size = m_textSize;; size -= BoxTextSizeStep) {
        font = textFont(std::max(size, smallest));
        lines = wrappedLines(Text, font, Width, m_writer.get());
        const QFontMetricsF metrics(font, m_writer.get());
        // The first line needs a full height and each further one a line spacing: Height 40,
        // height 14, spacing 16 gives int(26/16)+1 = 2 lines; a box lower than one line still
        // counts 1.
        const int fitting = int((Height - metrics.height()) / metrics.lineSpacing()) + 1;
        if (lines.size() <= fitting)
            break;
        if (size <= smallest) {
            // Text is never lost without a word: the last line that fits says that more follows.
            lines = lines.mid(0, std::max(fitting, 1));
            QString &last = lines.last();
            // Characters are chopped until the line plus the mark fits the width; a narrow box may
            // be left with the mark alone.
            while (!last.isEmpty() && metrics.horizontalAdvance(last + CutMark) > Width)
                last.chop(1);
            last += CutMark;
            break;
        }
    }
    const QFontMetricsF metrics(font, m_writer.get());
    const QRectF box(Left, Top, Width, Height);
    p->save();
    // The clip keeps lines that reach past the box's bottom or sides from drawing outside it.
    p->setClipRect(box);
    p->setFont(font);
    p->setPen(Qt::black);
    const int side = m_align == 1 ? Qt::AlignRight : Qt::AlignLeft;
    double y = Top;
    for (const QString &line : std::as_const(lines)) {
        p->drawText(QRectF(Left, y, Width, metrics.height()), side | Qt::AlignTop | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
    p->restore();
    return true;
}

bool QtPdfDocument::DrawImage(double Left, double Top, double Width, double Height)
{
    QPainter *p = painter();
    if (!p || !m_images.contains(m_selected))
        return false;
    p->drawImage(QRectF(Left, Top, Width, Height), m_images.value(m_selected));
    return true;
}

bool QtPdfDocument::NewPage()
{
    return painter() && m_writer->newPage();
}

bool QtPdfDocument::SaveToFile(const QString &FileName)
{
    // The first save ends the painter and keeps the bytes, so a retry after a failed write writes
    // the same bytes again. Called before any drawing, it begins a document here and saves its one
    // blank page.
    if (m_finished.isEmpty()) {
        if (!painter())
            return false;
        m_painter->end();
        m_finished = m_buffer->data();
        // A buffer left empty by the writer counts as failure, and the next call tries to end it
        // again.
        if (m_finished.isEmpty())
            return false;
    }
    return writeFile(FileName, m_finished, &m_saveError);
}

int QtPdfDocument::SelectedDocument()
{
    // Begins a document when there is none, so the handle is above 0 even if the painter could not
    // begin.
    painter();
    return m_handle;
}

bool QtPdfDocument::RemoveDocument(int Handle)
{
    // Handle 0 is what m_handle holds with no document, so it never removes anything.
    if (Handle != m_handle || Handle == 0)
        return false;
    drop();
    return true;
}

} // namespace platform
