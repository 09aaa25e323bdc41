/*
 * Builds a fixed-size dialog whose radio group lists the *.lng files of the configuration folder,
 * with the one named in the system file checked. Texts and list are loaded again at each showing
 * the program asks for. The buttons and m_items hold the same names in the same order, so the
 * index from ItemIndex picks the file name that SaveChoice writes. After a successful save the
 * dialog asks for a restart, accepts, and a queued call then closes the main window so that the
 * program ends.
 */
#include "languagedialog.h"

#include "forms.h"
#include "platform/inifile.h"
#include "platform/prompts.h"
#include "splashscreen.h"
#include "startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("Language");
// Rows of the radio group before it opens another column; more would not fit the fixed window.
constexpr int kRowsPerColumn = 4;

TCurrentInifilesPath currentPaths()
{
    // Without a splash screen every path is empty: no language files are listed and SaveChoice
    // returns false.
    return Splashscreen ? Splashscreen->CurrentInifilesPath : TCurrentInifilesPath{};
}
} // namespace

Tlanguagedialog::Tlanguagedialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("languagedialog"));
    setFixedSize(425, 185);

    langgroup = new QGroupBox(QStringLiteral("Choose Language"), this);
    langgroup->setObjectName(QStringLiteral("langgroup"));
    m_itemLayout = new QGridLayout(langgroup);
    m_itemLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_itemLayout->setHorizontalSpacing(24);

    Button = new QPushButton(this);
    Button->setObjectName(QStringLiteral("Button"));
    Button->setMinimumWidth(120);
    Button->setAutoDefault(false);
    connect(Button, &QPushButton::clicked, this, &Tlanguagedialog::ButtonClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addWidget(langgroup, 1);
    layout->addLayout(buttons);
}

void Tlanguagedialog::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; skipping them keeps a choice the user has already made from being reset.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void Tlanguagedialog::FormShow()
{
    LoadTexts();

    const TCurrentInifilesPath paths = currentPaths();
    // Read before SetItems, which may delete these buttons and replace m_items.
    const int previous = ItemIndex();
    const QString previousItem = previous >= 0 ? m_items.at(previous) : QString();

    QStringList files;
    if (!paths.CfgDir.isEmpty())
        files = QDir(paths.CfgDir)
                    .entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    SetItems(files);

    const QString current = platform::IniFile(paths.SystemFile)
                                .readString(QStringLiteral("System"), QStringLiteral("LanguageFile_Current"));
    int index = -1;
    // The first case-insensitive match wins, so "English.LNG" in the system file checks
    // "english.lng".
    for (int i = 0; i < files.size() && index < 0; ++i) {
        if (files.at(i).compare(current, Qt::CaseInsensitive) == 0)
            index = i;
    }
    // No match: the earlier choice stays, as long as its file is still there.
    SetItemIndex(index >= 0 ? index : files.indexOf(previousItem));
}

void Tlanguagedialog::LoadTexts()
{
    const platform::IniFile language(currentPaths().LanguageFile);
    setWindowTitle(language.readString(kSection, QStringLiteral("header")));
    langgroup->setTitle(language.readString(kSection, QStringLiteral("bulletheader")));
    Button->setText(language.readString(kSection, QStringLiteral("butsave")));
    m_restartText = language.readString(kSection, QStringLiteral("restart"));
}

void Tlanguagedialog::ButtonClick()
{
    // With nothing checked the button does nothing and the dialog stays open.
    if (ItemIndex() < 0)
        return;
    if (!SaveChoice()) {
        // Restarting now would only come back in the old language.
        platform::prompts().showMessage(QStringLiteral("The language choice could not be saved: the system file \"") +
                                        QDir::toNativeSeparators(currentPaths().SystemFile) +
                                        QStringLiteral("\" cannot be written."));
        return;
    }
    platform::prompts().showMessage(m_restartText);

    // The restart is requested before the dialog closes, so it is already in place when the queued
    // close below ends the program.
    RequestRestartAtExit();
    accept();
    // Once this dialog's modal loop has returned: closing the main window runs the shut-down saves, and the new
    // instance is started after them.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            // This runs from the event loop after exec has returned. Closing the main window lets
            // its own close handling run; with no main window the application simply quits.
            if (QWidget *main = ApplicationMainWindow())
                main->close();
            else
                QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

bool Tlanguagedialog::SaveChoice()
{
    const int index = ItemIndex();
    if (index < 0)
        return false;
    const QString systemFile = currentPaths().SystemFile;
    // An empty path would give an IniFile with no file behind it, so nothing is attempted.
    if (systemFile.isEmpty())
        return false;
    return platform::IniFile(systemFile)
        .writeString(QStringLiteral("System"), QStringLiteral("LanguageFile_Current"), m_items.at(index));
}

int Tlanguagedialog::ItemIndex() const
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i)->isChecked())
            return i;
    }
    return -1;
}

void Tlanguagedialog::SetItemIndex(int index)
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        QRadioButton *button = m_buttons.at(i);
        // Auto-exclusive radio buttons cannot be unchecked one by one.
        button->setAutoExclusive(false);
        button->setChecked(i == index);
        button->setAutoExclusive(true);
    }
}

void Tlanguagedialog::SetItems(const QStringList &items)
{
    // An unchanged list keeps the existing buttons and their check state; FormShow sets the
    // checked item anyway.
    if (items == m_items)
        return;
    // The old buttons are deleted before the new ones are added, so their grid cells are free
    // again.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), langgroup);
        button->setObjectName(items.at(i));
        // Items fill a column top to bottom before starting the next one: with 4 rows, item 5 goes
        // to row 1 of column 1, and nine files use three columns.
        m_itemLayout->addWidget(button, i % kRowsPerColumn, i / kRowsPerColumn);
        m_buttons.append(button);
    }
}
