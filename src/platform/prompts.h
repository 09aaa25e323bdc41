#pragma once
// Every message box, input box and file or print dialog of the program goes through this service, so tests can
// answer them from a script. Product code never calls QMessageBox or QFileDialog itself.

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

enum class MsgType
{
    Warning,
    Error,
    Information,
    Confirmation,
    Custom
};
enum class Button
{
    None = 0,
    Ok = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
    All = 8,
    NoToAll = 9,
    YesToAll = 10,
    Close = 11
};
using Buttons = unsigned; // bit (1 << Button) per offered button
constexpr Buttons buttonBit(Button b)
{
    return 1u << static_cast<unsigned>(b);
}
constexpr Buttons YesNo = buttonBit(Button::Yes) | buttonBit(Button::No);
constexpr Buttons YesNoCancel = YesNo | buttonBit(Button::Cancel);
constexpr Buttons OkCancel = buttonBit(Button::Ok) | buttonBit(Button::Cancel);
constexpr Buttons OkOnly = buttonBit(Button::Ok);
// Captions for a box's buttons where the text is in another language than the buttons' own; a button not named keeps
// its caption, and a script still answers by the button.
using ButtonTexts = QMap<Button, QString>;

enum class PromptKind
{
    Message,
    Question,
    Input,
    OpenFile,
    SaveFile,
    Print
};

class Prompts
{
public:
    virtual ~Prompts() = default;

    // A plain message with an OK button (ShowMessage).
    virtual void showMessage(const QString &text) = 0;
    // A message with the given buttons; returns the one pressed (Cancel or the last button when closed).
    virtual Button messageDlg(const QString &text, MsgType type, Buttons buttons) = 0;
    // The same with the buttons captioned in the text's language. A service without captions asks as above.
    virtual Button messageDlgCaptioned(const QString &text, MsgType type, Buttons buttons, const ButtonTexts &captions)
    {
        Q_UNUSED(captions);
        return messageDlg(text, type, buttons);
    }
    // Input box: true with value set on OK, false on Cancel (value unchanged).
    virtual bool inputQuery(const QString &caption, const QString &prompt, QString &value, bool secret = false) = 0;
    // File dialogs: true with path set when the user chose a file. filter in Qt form ("CSV (*.csv)").
    virtual bool openFileName(const QString &caption, const QString &dir, const QString &filter, QString &path) = 0;
    // File open with a list of filters (Qt form each) of which the one at filterIndex, counted from 1, is selected;
    // with multiple the user may choose several files. True with paths set, in the dialog's order, on OK.
    virtual bool openFileNames(const QString &caption, const QString &dir, const QStringList &filters, int filterIndex,
                               bool multiple, QStringList &paths) = 0;
    // askBeforeReplace false: an existing file is replaced without a question. A path given in is proposed (a
    // bare name in dir).
    virtual bool saveFileName(const QString &caption, const QString &dir, const QString &filter, QString &path,
                              bool askBeforeReplace = true) = 0;
    // Print dialog: true when the user wants to print; printerName set to the chosen printer, or to the path of the
    // PDF file when the user chose to print to a file.
    virtual bool printDialog(QString &printerName) = 0;
};

// The service in force (the Qt one unless a test installed its own).
Prompts &prompts();
// Installs a service; returns the previous one. Null restores the Qt service.
std::unique_ptr<Prompts> installPrompts(std::unique_ptr<Prompts> service);

// Modal Qt dialogs.
class QtPrompts : public Prompts
{
public:
    void showMessage(const QString &text) override;
    Button messageDlg(const QString &text, MsgType type, Buttons buttons) override;
    Button messageDlgCaptioned(const QString &text, MsgType type, Buttons buttons,
                               const ButtonTexts &captions) override;
    bool inputQuery(const QString &caption, const QString &prompt, QString &value, bool secret) override;
    bool openFileName(const QString &caption, const QString &dir, const QString &filter, QString &path) override;
    bool openFileNames(const QString &caption, const QString &dir, const QStringList &filters, int filterIndex,
                       bool multiple, QStringList &paths) override;
    bool saveFileName(const QString &caption, const QString &dir, const QString &filter, QString &path,
                      bool askBeforeReplace = true) override;
    bool printDialog(QString &printerName) override;
};

// Answers prompts from a queue, in order, and records every prompt. A prompt with no answer queued, or of
// another kind than the answer expects, is recorded as a failure and answered negatively (Cancel / No / false).
class ScriptedPrompts : public Prompts
{
public:
    struct Shown
    {
        PromptKind kind = PromptKind::Message;
        QString text;                 // message text, or input prompt, or dialog caption
        bool askBeforeReplace = true; // a save dialog's question before an existing file is replaced
        // An open or save dialog's initial folder; an open dialog's filters, the selected one (from 1; 0 for a single
        // filter) and whether it let the user choose several files; a save dialog's filter and proposed file name.
        QString dir;
        QStringList filters;
        int filterIndex = 0;
        bool multiple = false;
        QString filter, proposed;
        bool secret = false;  // an input box that masks what is typed
        ButtonTexts captions; // a question's button captions where they are not the buttons' own
    };

    // Queue answers. expectText, when not empty, must be contained in the prompt's text.
    ScriptedPrompts &expectMessage(const QString &expectText = QString());
    ScriptedPrompts &answerQuestion(Button answer, const QString &expectText = QString());
    ScriptedPrompts &answerInput(const QString &value, const QString &expectText = QString()); // OK with value
    ScriptedPrompts &cancelInput(const QString &expectText = QString());
    ScriptedPrompts &answerOpenFile(const QString &path);       // empty path: cancelled
    ScriptedPrompts &answerOpenFiles(const QStringList &paths); // empty list: cancelled
    ScriptedPrompts &answerSaveFile(const QString &path);       // empty path: cancelled
    ScriptedPrompts &answerPrint(const QString &printerName);   // empty: cancelled

    const QList<Shown> &shown() const { return m_shown; }
    QStringList shownTexts() const;
    QStringList failures() const { return m_failures; }
    int pending() const { return m_queue.size(); }

    void showMessage(const QString &text) override;
    Button messageDlg(const QString &text, MsgType type, Buttons buttons) override;
    Button messageDlgCaptioned(const QString &text, MsgType type, Buttons buttons,
                               const ButtonTexts &captions) override;
    bool inputQuery(const QString &caption, const QString &prompt, QString &value, bool secret) override;
    bool openFileName(const QString &caption, const QString &dir, const QString &filter, QString &path) override;
    bool openFileNames(const QString &caption, const QString &dir, const QStringList &filters, int filterIndex,
                       bool multiple, QStringList &paths) override;
    bool saveFileName(const QString &caption, const QString &dir, const QString &filter, QString &path,
                      bool askBeforeReplace = true) override;
    bool printDialog(QString &printerName) override;

private:
    struct Answer
    {
        PromptKind kind;
        QString expectText;
        Button button = Button::None;
        QString value;
        bool accepted = true;
        QStringList values; // the files an open dialog gives
    };
    bool take(PromptKind kind, const QString &text, Answer &answer);

    QList<Answer> m_queue;
    QList<Shown> m_shown;
    QStringList m_failures;
};

} // namespace platform
