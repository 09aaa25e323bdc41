/*
 * Stands in for the PDF library so a report can be checked as text. Each drawing call is appended
 * to calls as its name and arguments, and its result comes from log(): every call succeeds unless
 * failAt names its name and its per-name count. Images get small ids by file name, saves can be
 * made to fail a number of times, and RemoveDocument starts a fresh handle with no images.
 * textCalls filters the record to what lands on a page.
 */
#pragma once
// A PDF library that draws nothing: it records every call the report makes, one line each, and fails the calls a
// test asks it to.

#include "platform/pdfdocument.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

namespace testsupport {

class RecordingPdfDocument : public platform::PdfDocument
{
public:
    QStringList calls;
    // The n-th call (counted from 1) of that name fails.
    QMap<QString, int> failAt;
    int savesToFail = 0; // the next saves that fail
    int removed = 0;     // documents removed
    QStringList saved;   // files written

    bool SetPageSize(const QString &Name) override { return log(QStringLiteral("SetPageSize ") + Name); }
    bool SetOrigin(int Option) override { return log(QStringLiteral("SetOrigin %1").arg(Option)); }
    int AddImageFromFile(const QString &FileName, int Option) override
    {
        const QString name = QFileInfo(FileName).fileName();
        // The call is recorded before the file is checked, so a missing image still shows in
        // calls; an injected failure or a missing file gives id 0.
        if (!log(QStringLiteral("AddImageFromFile %1 %2").arg(name).arg(Option)) || !QFileInfo::exists(FileName))
            return 0;
        // Ids follow first appearance per file name and repeat for the same name until
        // RemoveDocument clears them: a.png gives 1, b.png 2, a.png again 1.
        return m_images.contains(name) ? m_images.value(name) : m_images.insert(name, m_images.size() + 1).value();
    }
    bool SelectImage(int Id) override { return log(QStringLiteral("SelectImage %1").arg(Id)); }
    bool SetTextSize(double Size) override { return log(QStringLiteral("SetTextSize %1").arg(Size)); }
    bool SetTextAlign(int Align) override { return log(QStringLiteral("SetTextAlign %1").arg(Align)); }
    bool DrawText(double Left, double Top, const QString &Text) override
    {
        return log(QStringLiteral("DrawText %1 %2 %3").arg(n(Left), n(Top), Text));
    }
    bool DrawTextBox(double Left, double Top, double Width, double Height, const QString &Text, int Option) override
    {
        return log(QStringLiteral("DrawTextBox %1 %2 %3 %4 %5 %6")
                       .arg(n(Left), n(Top), n(Width), n(Height))
                       .arg(Option)
                       .arg(Text));
    }
    bool DrawImage(double Left, double Top, double Width, double Height) override
    {
        return log(QStringLiteral("DrawImage %1 %2 %3 %4").arg(n(Left), n(Top), n(Width), n(Height)));
    }
    bool NewPage() override { return log(QStringLiteral("NewPage")); }
    bool SaveToFile(const QString &FileName) override
    {
        if (!log(QStringLiteral("SaveToFile ") + QFileInfo(FileName).fileName()))
            return false;
        // The save is recorded first, then the countdown applies: with savesToFail 2 the first two
        // saves return false and the third writes the file.
        if (savesToFail > 0) {
            --savesToFail;
            return false;
        }
        QFile file(FileName);
        // A short marker is written so the saved file exists on disk for the test to find.
        if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-recorded\n") < 0)
            return false;
        saved << FileName;
        return true;
    }
    int SelectedDocument() override
    {
        log(QStringLiteral("SelectedDocument"));
        // Starts at 1 and grows by one with each RemoveDocument, so a test can tell the document
        // before a removal from the one after.
        return m_handle;
    }
    bool RemoveDocument(int Handle) override
    {
        log(QStringLiteral("RemoveDocument %1").arg(Handle));
        ++removed;
        ++m_handle;
        m_images.clear();
        return true;
    }

    // The calls that put something on a page: texts, text sizes, alignments, boxes.
    QStringList textCalls() const
    {
        QStringList out;
        for (const QString &c : calls) {
            // The prefix DrawText also takes in DrawTextBox, and SetText takes in SetTextSize and
            // SetTextAlign.
            if (c.startsWith(QLatin1String("DrawText")) || c.startsWith(QLatin1String("SetText")))
                out << c;
        }
        return out;
    }

private:
    // Two fixed decimals keep recorded coordinates comparable as text: 12.5 becomes "12.50".
    static QString n(double v) { return QString::number(v, 'f', 2); }
    bool log(const QString &call)
    {
        calls << call;
        // The name is the first word of the call, so "SetPageSize A4" counts under SetPageSize.
        const QString name = call.section(QLatin1Char(' '), 0, 0);
        // Counts start at 1 and the default -1 is never reached, so nothing fails unless asked;
        // with failAt["NewPage"] = 2 the second NewPage returns false and the third succeeds
        // again.
        return ++m_counts[name] != failAt.value(name, -1);
    }

    QMap<QString, int> m_counts;
    QMap<QString, int> m_images;
    int m_handle = 1;
};

} // namespace testsupport
