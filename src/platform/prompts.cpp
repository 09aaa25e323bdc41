/*
 * Sends every dialog the program shows through one replaceable Prompts service. prompts() gives
 * the installed service, by default QtPrompts, which shows Qt dialogs over the active window.
 * installPrompts swaps in another and hands back the previous one so it can be put back.
 * ScriptedPrompts stands in for tests: the expect and answer calls queue answers in order, and
 * each prompt shown takes the first through take(). take() records every prompt and collects
 * mismatches as failure texts instead of stopping the test.
 */
#include "prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace platform {

namespace {
// The default service is made on first use, before anything can install another.
std::unique_ptr<Prompts> &current()
{
    static std::unique_ptr<Prompts> service = std::make_unique<QtPrompts>();
    return service;
}

// These names appear only in ScriptedPrompts' failure texts.
QString kindName(PromptKind kind)
{
    switch (kind) {
    case PromptKind::Message:
        return QStringLiteral("message");
    case PromptKind::Question:
        return QStringLiteral("question");
    case PromptKind::Input:
        return QStringLiteral("input box");
    case PromptKind::OpenFile:
        return QStringLiteral("open dialog");
    case PromptKind::SaveFile:
        return QStringLiteral("save dialog");
    case PromptKind::Print:
        return QStringLiteral("print dialog");
    }
    return QString();
}

struct QtButton
{
    Button button;
    QMessageBox::StandardButton standard;
};
// Table order fixes which offered button counts as "last" in messageDlgCaptioned.
const QtButton kButtons[] = {
    {Button::Yes, QMessageBox::Yes},
    {Button::No, QMessageBox::No},
    {Button::Ok, QMessageBox::Ok},
    {Button::Cancel, QMessageBox::Cancel},
    {Button::Abort, QMessageBox::Abort},
    {Button::Retry, QMessageBox::Retry},
    {Button::Ignore, QMessageBox::Ignore},
    {Button::NoToAll, QMessageBox::NoToAll},
    {Button::YesToAll, QMessageBox::YesToAll},
    {Button::Close, QMessageBox::Close},
};
} // namespace

Prompts &prompts()
{
    return *current();
}

std::unique_ptr<Prompts> installPrompts(std::unique_ptr<Prompts> service)
{
    std::unique_ptr<Prompts> previous = std::move(current());
    // A null service puts the Qt dialogs back, so prompts() always has an object to return.
    current() = service ? std::move(service) : std::make_unique<QtPrompts>();
    return previous;
}

// ---- Qt dialogs

void QtPrompts::showMessage(const QString &text)
{
    // The title is the application name; the box has only an OK button.
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(), text);
}

Button QtPrompts::messageDlg(const QString &text, MsgType type, Buttons buttons)
{
    return messageDlgCaptioned(text, type, buttons, ButtonTexts());
}

Button QtPrompts::messageDlgCaptioned(const QString &text, MsgType type, Buttons buttons, const ButtonTexts &captions)
{
    QMessageBox box(QApplication::activeWindow());
    box.setText(text);
    switch (type) {
    case MsgType::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgType::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgType::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgType::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgType::Custom:
        break;
    }
    // last ends as the offered button that comes latest in the table: Yes|No gives No, Ok|Cancel
    // gives Cancel.
    QMessageBox::StandardButtons standard;
    Button last = Button::Ok;
    for (const QtButton &b : kButtons) {
        if (buttons & buttonBit(b.button)) {
            standard |= b.standard;
            last = b.button;
        }
    }
    // When no offered button is known the box shows OK alone, and last stays Ok.
    box.setStandardButtons(standard ? standard : QMessageBox::Ok);
    for (const QtButton &b : kButtons) {
        QAbstractButton *shown = box.button(b.standard);
        // Captions change only buttons the box shows; a caption for a button not offered is
        // ignored.
        if (shown && captions.contains(b.button))
            shown->setText(captions.value(b.button));
    }
    // exec() gives the StandardButton that closed the box.
    const int pressed = box.exec();
    for (const QtButton &b : kButtons) {
        if (pressed == b.standard && (buttons & buttonBit(b.button)))
            return b.button;
    }
    // A result that matches no offered button gives Cancel when it was offered, else the last
    // offered one: Yes|No closed that way gives No.
    return (buttons & buttonBit(Button::Cancel)) ? Button::Cancel : last;
}

bool QtPrompts::inputQuery(const QString &caption, const QString &prompt, QString &value, bool secret)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                               secret ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    // On cancel the caller's value stays as it was; it is also the text the box starts with.
    if (ok)
        value = text;
    return ok;
}

bool QtPrompts::openFileName(const QString &caption, const QString &dir, const QString &filter, QString &path)
{
    const QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, dir, filter);
    // The dialog gives an empty name when cancelled, which leaves path unchanged.
    if (chosen.isEmpty())
        return false;
    path = chosen;
    return true;
}

bool QtPrompts::openFileNames(const QString &caption, const QString &dir, const QStringList &filters, int filterIndex,
                              bool multiple, QStringList &paths)
{
    QFileDialog dialog(QApplication::activeWindow(), caption, dir);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    // filterIndex counts from 1; 0 or anything past the list keeps the dialog's own choice.
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(filterIndex - 1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    paths = dialog.selectedFiles();
    return true;
}

bool QtPrompts::saveFileName(const QString &caption, const QString &dir, const QString &filter, QString &path,
                             bool askBeforeReplace)
{
    // A path is proposed as a name inside dir; an empty path opens dir itself.
    const QString start = path.isEmpty() ? dir : QDir(dir).filePath(path);
    const QString chosen =
        QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, start, filter, nullptr,
                                     askBeforeReplace ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return false;
    path = chosen;
    return true;
}

bool QtPrompts::printDialog(QString &printerName)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Printing to a file names the PDF file in place of a printer.
    printerName = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    return true;
}

// ---- scripted answers for tests

ScriptedPrompts &ScriptedPrompts::expectMessage(const QString &expectText)
{
    // A message is always answered OK and counts as accepted.
    m_queue.append({PromptKind::Message, expectText, Button::Ok, QString(), true, {}});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::answerQuestion(Button answer, const QString &expectText)
{
    m_queue.append({PromptKind::Question, expectText, answer, QString(), true, {}});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::answerInput(const QString &value, const QString &expectText)
{
    m_queue.append({PromptKind::Input, expectText, Button::Ok, value, true, {}});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::cancelInput(const QString &expectText)
{
    // accepted false makes inputQuery return false and leave the caller's value as it was.
    m_queue.append({PromptKind::Input, expectText, Button::Cancel, QString(), false, {}});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::answerOpenFile(const QString &path)
{
    // An empty path scripts a cancelled dialog.
    m_queue.append({PromptKind::OpenFile, QString(), Button::Ok, path, !path.isEmpty(),
                    path.isEmpty() ? QStringList() : QStringList{path}});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::answerOpenFiles(const QStringList &paths)
{
    // The first path also goes into value, so openFileName gets it too; an empty list scripts a
    // cancel.
    const Answer answer{PromptKind::OpenFile, QString(), Button::Ok, paths.value(0), !paths.isEmpty(), paths};
    m_queue.append(answer);
    return *this;
}

ScriptedPrompts &ScriptedPrompts::answerSaveFile(const QString &path)
{
    m_queue.append({PromptKind::SaveFile, QString(), Button::Ok, path, !path.isEmpty(), {}});
    return *this;
}

ScriptedPrompts &ScriptedPrompts::answerPrint(const QString &printerName)
{
    m_queue.append({PromptKind::Print, QString(), Button::Ok, printerName, !printerName.isEmpty(), {}});
    return *this;
}

QStringList ScriptedPrompts::shownTexts() const
{
    QStringList texts;
    for (const Shown &s : m_shown)
        texts << s.text;
    return texts;
}

bool ScriptedPrompts::take(PromptKind kind, const QString &text, Answer &answer)
{
    // Every prompt is recorded before any check, so shownTexts lists unexpected ones too, and
    // callers then fill in their own fields on m_shown.last().
    Shown shown;
    shown.kind = kind;
    shown.text = text;
    m_shown.append(shown);
    if (m_queue.isEmpty()) {
        m_failures << QStringLiteral("unexpected %1: \"%2\"").arg(kindName(kind), text);
        return false;
    }
    const Answer next = m_queue.first();
    // On a kind mismatch the queued answer stays first, so the next prompt of its kind still gets
    // it.
    if (next.kind != kind) {
        m_failures
            << QStringLiteral("expected a %1 but got a %2: \"%3\"").arg(kindName(next.kind), kindName(kind), text);
        return false;
    }
    m_queue.removeFirst();
    // expectText need only be part of the text; a mismatch is recorded, but the answer is still
    // used.
    if (!next.expectText.isEmpty() && !text.contains(next.expectText)) {
        m_failures << QStringLiteral("%1 \"%2\" does not contain \"%3\"").arg(kindName(kind), text, next.expectText);
    }
    answer = next;
    return true;
}

void ScriptedPrompts::showMessage(const QString &text)
{
    Answer answer;
    take(PromptKind::Message, text, answer);
}

Button ScriptedPrompts::messageDlg(const QString &text, MsgType type, Buttons buttons)
{
    return messageDlgCaptioned(text, type, buttons, ButtonTexts());
}

Button ScriptedPrompts::messageDlgCaptioned(const QString &text, MsgType, Buttons buttons, const ButtonTexts &captions)
{
    Answer answer;
    // A plain OK box is a message; anything that offers a choice is a question.
    const PromptKind kind = (buttons == OkOnly || buttons == 0) ? PromptKind::Message : PromptKind::Question;
    const bool taken = take(kind, text, answer);
    m_shown.last().captions = captions;
    if (!taken)
        return (buttons & buttonBit(Button::Cancel)) ? Button::Cancel : Button::No;
    if (kind == PromptKind::Message)
        return Button::Ok;
    // An answer the box does not offer is recorded as a failure but still returned.
    if (!(buttons & buttonBit(answer.button)))
        m_failures << QStringLiteral("answer %1 is not offered by \"%2\"").arg(int(answer.button)).arg(text);
    return answer.button;
}

bool ScriptedPrompts::inputQuery(const QString &caption, const QString &prompt, QString &value, bool secret)
{
    Answer answer;
    // Caption and prompt are joined with a newline, so an expected text may be taken from either.
    const bool taken = take(PromptKind::Input, caption + QLatin1Char('\n') + prompt, answer);
    m_shown.last().secret = secret;
    if (!taken || !answer.accepted)
        return false;
    value = answer.value;
    return true;
}

bool ScriptedPrompts::openFileName(const QString &caption, const QString &, const QString &, QString &path)
{
    Answer answer;
    if (!take(PromptKind::OpenFile, caption, answer) || !answer.accepted)
        return false;
    path = answer.value;
    return true;
}

bool ScriptedPrompts::openFileNames(const QString &caption, const QString &dir, const QStringList &filters,
                                    int filterIndex, bool multiple, QStringList &paths)
{
    Answer answer;
    const bool taken = take(PromptKind::OpenFile, caption, answer);
    Shown &shown = m_shown.last();
    shown.dir = dir;
    shown.filters = filters;
    shown.filterIndex = filterIndex;
    shown.multiple = multiple;
    if (!taken || !answer.accepted)
        return false;
    // Several files given to a single-file dialog are recorded as a failure, but all of them are
    // still handed back.
    if (!multiple && answer.values.size() > 1)
        m_failures
            << QStringLiteral("%1 files given to \"%2\", which takes one").arg(answer.values.size()).arg(caption);
    paths = answer.values;
    return true;
}

bool ScriptedPrompts::saveFileName(const QString &caption, const QString &dir, const QString &filter, QString &path,
                                   bool askBeforeReplace)
{
    Answer answer;
    const bool taken = take(PromptKind::SaveFile, caption, answer);
    Shown &shown = m_shown.last();
    shown.askBeforeReplace = askBeforeReplace;
    shown.dir = dir;
    shown.filter = filter;
    // proposed keeps the name the program suggested, before the answer replaces path.
    shown.proposed = path;
    if (!taken || !answer.accepted)
        return false;
    path = answer.value;
    return true;
}

bool ScriptedPrompts::printDialog(QString &printerName)
{
    Answer answer;
    // The print dialog has no text, so only an empty expected text passes; answerPrint queues
    // none.
    if (!take(PromptKind::Print, QString(), answer) || !answer.accepted)
        return false;
    printerName = answer.value;
    return true;
}

} // namespace platform
