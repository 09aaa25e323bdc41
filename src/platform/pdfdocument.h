#pragma once
// The PDF library the maintenance report draws with: the dozen calls it makes, each reporting failure to its
// caller. Coordinates are points from the top-left corner of an A4 page, y growing downwards. The document is
// made in memory and only written where the user chooses; removing it lets the next call start a new one.

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>
#include <memory>

class QBuffer;
class QPainter;
class QPdfWriter;

namespace platform {

class PdfDocument
{
public:
    virtual ~PdfDocument() = default;

    // Only "A4" is known.
    virtual bool SetPageSize(const QString &Name) = 0;
    // Only 1 (top-left corner, y downwards) is known.
    virtual bool SetOrigin(int Option) = 0;
    // The picture's id (above 0), or 0 when the file cannot be read. Loading a file again gives its picture again.
    virtual int AddImageFromFile(const QString &FileName, int Option) = 0;
    virtual bool SelectImage(int Id) = 0;
    virtual bool SetTextSize(double Size) = 0;
    // 0 left, 1 right: how a text box places its text.
    virtual bool SetTextAlign(int Align) = 0;
    // The text's baseline starts at the point.
    virtual bool DrawText(double Left, double Top, const QString &Text) = 0;
    // Word-wrapped from the box's top, its line breaks kept; a text too long for the box at the text size is drawn
    // smaller (down to 4), and what still does not fit is cut with "…" at the end of the last line.
    virtual bool DrawTextBox(double Left, double Top, double Width, double Height, const QString &Text, int Option) = 0;
    // The selected picture, stretched to the rectangle.
    virtual bool DrawImage(double Left, double Top, double Width, double Height) = 0;
    virtual bool NewPage() = 0;
    // Finishes the document (nothing can be drawn after it) and writes it; may be called again after a failure.
    virtual bool SaveToFile(const QString &FileName) = 0;
    // Why the last SaveToFile failed, naming the file; empty when it did not say.
    virtual QString SaveError() const { return QString(); }
    // The current document's handle (above 0); a document is begun when there is none.
    virtual int SelectedDocument() = 0;
    virtual bool RemoveDocument(int Handle) = 0;
};

// The library on QPdfWriter at 72 dpi (one unit is one point), zero page margins, Qt's fonts embedded.
class QtPdfDocument : public PdfDocument
{
public:
    QtPdfDocument();
    ~QtPdfDocument() override;

    bool SetPageSize(const QString &Name) override;
    bool SetOrigin(int Option) override;
    int AddImageFromFile(const QString &FileName, int Option) override;
    bool SelectImage(int Id) override;
    bool SetTextSize(double Size) override;
    bool SetTextAlign(int Align) override;
    bool DrawText(double Left, double Top, const QString &Text) override;
    bool DrawTextBox(double Left, double Top, double Width, double Height, const QString &Text, int Option) override;
    bool DrawImage(double Left, double Top, double Width, double Height) override;
    bool NewPage() override;
    bool SaveToFile(const QString &FileName) override;
    QString SaveError() const override { return m_saveError; }
    int SelectedDocument() override;
    bool RemoveDocument(int Handle) override;

private:
    // The document being drawn; begun on first use. Null once it is finished.
    QPainter *painter();
    void drop();

    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    QByteArray m_finished; // the document's bytes once saved
    QString m_saveError;
    bool m_begun = false;
    int m_handle = 0;
    int m_nextHandle = 1;
    QMap<int, QImage> m_images;
    QMap<QString, int> m_imageFiles;
    int m_selected = 0;
    double m_textSize = 12;
    int m_align = 0;
};

} // namespace platform
