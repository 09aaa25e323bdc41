#pragma once
// The choice of the language file. Every window reads its texts when it is created, so a new choice takes effect
// through a restart of the program.

#include <QDialog>
#include <QString>
#include <QStringList>

class QGridLayout;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QShowEvent;

class Tlanguagedialog : public QDialog
{
    Q_OBJECT
public:
    explicit Tlanguagedialog(QWidget *parent = nullptr);

    // Texts, the language files of the configuration folder and the current one selected; runs at every showing.
    void FormShow();
    void LoadTexts();
    // Saves the choice, tells the user and ends the program so that it starts anew.
    void ButtonClick();
    // Writes the selected item to the system file's [System] LanguageFile_Current. False when nothing is
    // selected or the file could not be written.
    bool SaveChoice();

    // The radio group's items (language file names) and the selected one (-1: none).
    QStringList Items() const { return m_items; }
    int ItemIndex() const;
    void SetItemIndex(int index);

    QString RestartText() const { return m_restartText; }

    QGroupBox *langgroup;
    QPushButton *Button;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void SetItems(const QStringList &items);

    QGridLayout *m_itemLayout;
    QList<QRadioButton *> m_buttons;
    QStringList m_items;
    QString m_restartText;
};
