#pragma once
// The PC-tool window: a simplified front end for the KMR600 unit. A picture of the unit with its live readings on
// top, pages of named setpoints below, all of them TSDViewEditor controls. A click on a setpoint opens the value
// entry; the menu loads and saves setpoint files, starts and stops logging and changes the language. The window
// lives from the start to the end of the program and takes every datalog line from the broadcast.

#include "mainwindow/sdvieweditor.h"

#include <QMainWindow>
#include <QMap>
#include <QStringList>

class QAction;
class QFrame;
class QGridLayout;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class TDatalogObserver;

namespace platform {
class IniFile;
class Led;
} // namespace platform

class TPIViewForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TPIViewForm(QWidget *parent = nullptr);
    ~TPIViewForm() override;

    // True until the login's third code switches to the main window; while true, closing this window ends the
    // program.
    bool PCToolOnly = true;
    QString WrongCodeText;
    QString OkCodeText;

    // ---- the unit picture
    QWidget *PiView = nullptr;
    QLabel *bypasssopen = nullptr, *bypassclosed = nullptr, *T7Image = nullptr, *T2TempImg = nullptr,
           *VarmefladeImg = nullptr;
    platform::Led *ComLed = nullptr;
    QLabel *InletFanLabel = nullptr, *ExhaustFanLabel = nullptr, *Version = nullptr;
    QPushButton *Button1 = nullptr;
    QFrame *CO2Panel = nullptr, *VOCPanel = nullptr;
    TSDViewEditor *T7Editor = nullptr, *SDViewEditor69 = nullptr, *SDViewEditor77 = nullptr;

    // ---- the pages
    QTabWidget *PagesTab = nullptr;
    QWidget *MainPage = nullptr, *FactoryPage = nullptr, *ServicePage = nullptr;
    QFrame *CO2SensorPanel = nullptr, *UserSelect2Panel = nullptr, *VOCSensorPanel = nullptr;
    QStackedWidget *MainOptions = nullptr;
    QWidget *Normal = nullptr, *HeaterW = nullptr, *Fire = nullptr, *HeaterE = nullptr;
    QLabel *co2sensorheader = nullptr, *co2header = nullptr, *vocheader = nullptr;
    // The 24 header labels of the language section, by name.
    QMap<QString, QLabel *> HeaderLabels;
    TSDViewEditor *SDViewEditor08 = nullptr, *SDViewEditor12 = nullptr, *SDViewEditor13 = nullptr,
                  *SDViewEditor26 = nullptr, *SDViewEditor27 = nullptr, *SDViewEditor84 = nullptr,
                  *SDViewEditor85 = nullptr, *SDViewEditor114 = nullptr, *SDViewEditor115 = nullptr,
                  *SDViewEditor116 = nullptr, *SDViewEditor117 = nullptr, *SDViewEditor118 = nullptr,
                  *SDViewEditor119 = nullptr;

    // ---- the menu
    QMenuBar *MainMenu = nullptr;
    QAction *Exit = nullptr, *Language = nullptr, *Config = nullptr, *ConfigLoad = nullptr, *ConfigSave = nullptr,
            *Login = nullptr, *Firmware = nullptr, *StartStopLog = nullptr;

    // ---- handlers
    void FormCreate();
    void FormShow();
    void InitFields();
    void Button1Click() { InitFields(); }
    void FormClose();
    void ExitClick();
    void LanguageClick();
    void ConfigLoadClick();
    void ConfigSaveClick();
    void StartStopLogClick();
    void LoginClick();
    void FirmwareClick();
    void SetMenuName(QAction *Item, const platform::IniFile &LanguageFile);
    void OnDatalogLine(TDatalogObserver *Observer, const QString &Line);
    void ViewEditorClick(QObject *Sender, const QString &RowText, const QString &ValueText);

    // The hardware variant the port scan found: 2, or 1 (also before any scan).
    int Variant() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildPicture();
    void buildPages();
    void buildMenu();
    void placeSensorPanels(int variant);
    void applyVisibility();
    // Binding problems already in the event log, so each is told once.
    QStringList m_reportedProblems;
    QGridLayout *m_sensorColumn = nullptr;
};

extern TPIViewForm *PIViewForm;
