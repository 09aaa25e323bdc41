/*
 * Builds the loader's window and runs a bootloader session over a serial port through the owned
 * TSerialLoader. The loader calls back into this form, as its LoaderHost, for logging, button
 * states, the gauge and port reads and writes. Connecting opens the port, asks for the firmware
 * file and reads it whole; only a usable file starts the step timer. Each tick of that timer reads
 * the loader's Step and fires the matching erase, program, reset or disconnect action. Lines from
 * the target go to the loader through the port's rxFlag, F12 switches between the simple and
 * expert layouts, and closing mid-run waits on m_closeWait until no record is on the wire.
 */
#include "form1.h"

#include "loadercodec.h"

#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/serialports.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <exception>
#include <typeinfo>

namespace bootloader {

namespace {
// The connect button's caption doubles as the connection state: connectClick, stopRun and steps 9
// and 98 test connect->text() against kDisconnect.
const QString kDisconnect = QStringLiteral("Disconnect");
const QString kConnect = QStringLiteral("Connect");
} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent), m_loader(*this, this), m_comm(this), m_stepTimer(this, StepTimerMs)
{
    setObjectName(QStringLiteral("Form1"));
    build();
    QObject::connect(&m_stepTimer, &platform::Timer::OnTimer, this, &TForm1::BRHProgramTimerTimer);
    // rxFlag, raised on this event character, is what feeds VaCommRxFlag and so the loader's
    // ReceiveRecord.
    m_comm.setEventChar('\n');
    QObject::connect(&m_comm, &platform::SerialComm::rxFlag, this, &TForm1::VaCommRxFlag);
    // Polls every 10 ms after an agreed close. While BlockOnWire() holds it does nothing; once the
    // record is answered, stopRun sets m_closeAgreed, so the close() that follows is accepted by
    // closeEvent.
    m_closeWait.setInterval(10);
    QObject::connect(&m_closeWait, &QTimer::timeout, this, [this] {
        if (m_loader.BlockOnWire())
            return;
        stopRun();
        close();
    });
    // FormCreate needs every widget from build() to exist, so it comes last.
    FormCreate();
}

TForm1::~TForm1()
{
    // Both timers stop first, so no tick or close poll runs against a loader and port being torn
    // down.
    m_closeWait.stop();
    m_stepTimer.setEnabled(false);
    m_loader.Disconnected();
    closePort();
}

void TForm1::closePort()
{
    m_comm.close();
}

QPushButton *TForm1::button(const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// CCommPort and Gauge1 are created here but placed by ReconfigInterface, which moves them between
// the simple and expert rows each time F12 switches layouts.
void TForm1::build()
{
    m_main = new QVBoxLayout(this);

    m_portRow = new QHBoxLayout;
    TCommPort = new QLabel(QStringLiteral("Comms Port:"), this);
    TCommPort->setObjectName(QStringLiteral("TCommPort"));
    // The label gets no click signal of its own; eventFilter turns a mouse release on it into
    // TCommPortClick, which refreshes the port list.
    TCommPort->installEventFilter(this);
    CCommPort = new QComboBox(this);
    CCommPort->setObjectName(QStringLiteral("CCommPort"));
    CCommPort->setEditable(true);
    CCommPort->setMinimumContentsLength(16);
    QObject::connect(CCommPort, QOverload<int>::of(&QComboBox::activated), this, &TForm1::CCommPortClick);
    connect = button("connect", kConnect);
    TBaudRate = new QLabel(QStringLiteral("Baud Rate:"), this);
    TBaudRate->setObjectName(QStringLiteral("TBaudRate"));
    CBaudRate = new QComboBox(this);
    CBaudRate->setObjectName(QStringLiteral("CBaudRate"));
    CBaudRate->setEditable(true);
    CBaudRate->addItems({QStringLiteral("115200"), QStringLiteral("57600"), QStringLiteral("38400"),
                         QStringLiteral("19200"), QStringLiteral("9600"), QStringLiteral("4800"),
                         QStringLiteral("1200")});
    // OpenConnection sets the port speed from the BaudRate constant, not from this box.
    CBaudRate->setEditText(QStringLiteral("19200"));
    m_portRow->addWidget(TCommPort);
    m_portRow->addWidget(CCommPort);
    m_portRow->addWidget(connect);
    m_portRow->addStretch();
    m_portRow->addWidget(TBaudRate);
    m_portRow->addWidget(CBaudRate);
    m_main->addLayout(m_portRow);

    auto *commandRow = new QHBoxLayout;
    Locate = button("Locate", QStringLiteral("Capture Target"));
    BStopCapture = button("BStopCapture", QStringLiteral("Stop Capture"));
    BResetTarget = button("BResetTarget", QStringLiteral("Reset Target"));
    BClearStatus = button("BClearStatus", QStringLiteral("Clear Displays"));
    for (QPushButton *b : {Locate, BStopCapture, BResetTarget, BClearStatus})
        commandRow->addWidget(b);
    m_main->addLayout(commandRow);

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *p3 = new QVBoxLayout(Panel3);
    auto *fileRow = new QHBoxLayout;
    Label3 = new QLabel(QStringLiteral("Encrypted Source FIle"), Panel3);
    BPicSource = button("BPicSource", QStringLiteral("File"));
    EPicSource = new QLineEdit(Panel3);
    EPicSource->setObjectName(QStringLiteral("EPicSource"));
    fileRow->addWidget(Label3);
    fileRow->addWidget(BPicSource);
    fileRow->addWidget(EPicSource, 1);
    p3->addLayout(fileRow);
    auto *eraseRow = new QHBoxLayout;
    BErase = button("BErase", QStringLiteral("Erase"));
    BEraseEE = button("BEraseEE", QStringLiteral("Erase Data"));
    BErasePRG = button("BErasePRG", QStringLiteral("Erase Program"));
    BPicProgram = button("BPicProgram", QStringLiteral("Program PIC"));
    for (QPushButton *b : {BErase, BEraseEE, BErasePRG, BPicProgram})
        eraseRow->addWidget(b);
    p3->addLayout(eraseRow);
    m_main->addWidget(Panel3);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1Layout = new QVBoxLayout(Panel1);
    GroupBox1 = new QGroupBox(Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *g = new QVBoxLayout(GroupBox1);
    Panel_user = new QFrame(GroupBox1);
    Panel_user->setObjectName(QStringLiteral("Panel_user"));
    m_userLayout = new QVBoxLayout(Panel_user);
    LabPowerOff = new QLabel(Panel_user);
    LabPowerOff->setObjectName(QStringLiteral("LabPowerOff"));
    m_userLayout->addWidget(LabPowerOff);
    m_userPortRow = new QHBoxLayout;
    LabNum2 = new QLabel(QStringLiteral("2."), Panel_user);
    LabNum2->setObjectName(QStringLiteral("LabNum2"));
    ButChooseCC = button("ButChooseCC", QStringLiteral("Choose Comport"));
    m_userPortRow->addWidget(LabNum2);
    m_userPortRow->addWidget(ButChooseCC);
    m_userPortRow->addStretch();
    m_userLayout->addLayout(m_userPortRow);
    auto *connectRow = new QHBoxLayout;
    LabNum4 = new QLabel(QStringLiteral("3."), Panel_user);
    LabNum4->setObjectName(QStringLiteral("LabNum4"));
    ButConnectProgram = button("ButConnectProgram", QStringLiteral("Connect/Program device"));
    // Stays disabled until a port is picked from the list in the simple layout (CCommPortClick).
    ButConnectProgram->setEnabled(false);
    connectRow->addWidget(LabNum4);
    connectRow->addWidget(ButConnectProgram);
    connectRow->addStretch();
    m_userLayout->addLayout(connectRow);
    LabPowerOn = new QLabel(Panel_user);
    LabPowerOn->setObjectName(QStringLiteral("LabPowerOn"));
    m_userLayout->addWidget(LabPowerOn);
    g->addWidget(Panel_user);
    m_panel1Layout->addWidget(GroupBox1);
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setMinimum(0);
    Gauge1->setValue(0);
    // Shown only by GaugeStart, once a programming run knows its block count.
    Gauge1->setVisible(false);
    m_main->addWidget(Panel1);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    m_panel2Layout = new QVBoxLayout(Panel2);
    Label2 = new QLabel(QStringLiteral("Target Response:"), Panel2);
    Label2->setObjectName(QStringLiteral("Label2"));
    DataResponse = new QPlainTextEdit(Panel2);
    DataResponse->setObjectName(QStringLiteral("DataResponse"));
    DataResponse->setReadOnly(true);
    DataResponse->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_panel2Layout->addWidget(Label2);
    m_panel2Layout->addWidget(DataResponse);
    m_main->addWidget(Panel2);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    m_main->addWidget(Memo1, 1);

    QObject::connect(ButChooseCC, &QPushButton::clicked, this, &TForm1::ButChooseCCClick);
    QObject::connect(ButConnectProgram, &QPushButton::clicked, this, &TForm1::ButConnectProgramClick);
    QObject::connect(connect, &QPushButton::clicked, this, &TForm1::connectClick);
    QObject::connect(BPicSource, &QPushButton::clicked, this, &TForm1::BPicSourceClick);
    QObject::connect(Locate, &QPushButton::clicked, this, &TForm1::LocateClick);
    QObject::connect(BStopCapture, &QPushButton::clicked, this, &TForm1::BStopCaptureClick);
    QObject::connect(BErase, &QPushButton::clicked, this, &TForm1::BEraseClick);
    QObject::connect(BEraseEE, &QPushButton::clicked, this, &TForm1::BEraseEEClick);
    QObject::connect(BErasePRG, &QPushButton::clicked, this, &TForm1::BErasePRGClick);
    QObject::connect(BPicProgram, &QPushButton::clicked, this, &TForm1::BPicProgramClick);
    QObject::connect(BResetTarget, &QPushButton::clicked, this, &TForm1::BResetTargetClick);
    QObject::connect(BClearStatus, &QPushButton::clicked, this, &TForm1::BClearStatusClick);

    // The window sees F12 before any control that has the focus.
    auto *f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    f12->setContext(Qt::WindowShortcut);
    QObject::connect(f12, &QShortcut::activated, this, [this]() { FormKeyDown(Qt::Key_F12); });
    resize(640, 520);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Every event is still passed on; this only watches for a release on the port label.
    if (watched == TCommPort && event->type() == QEvent::MouseButtonRelease)
        TCommPortClick();
    return QWidget::eventFilter(watched, event);
}

bool TForm1::RunUnderWay() const
{
    return m_comm.isOpen() && m_loader.ProgramIncomplete();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // m_closeAgreed is set by stopRun, so the close() issued after an agreed stop passes here
    // without asking again.
    if (m_closeAgreed || !RunUnderWay()) {
        event->accept();
        return;
    }
    event->ignore();
    // A second close request while waiting for the record is ignored without a prompt.
    if (m_closeAfterBlock)
        return; // agreed already: the window closes once the record on the wire is answered
    const platform::Button answer = platform::prompts().messageDlg(
        QStringLiteral("Programming is not finished: the program of the Unit/Controller would be missing or "
                       "incomplete.\nStop programming and close?"),
        platform::MsgType::Confirmation, platform::YesNo);
    if (answer != platform::Button::Yes)
        return;
    AddLogLine(QStringLiteral("Programming stopped by the operator"));
    // Nothing more goes out; a record cut off on the wire would leave the target mid-record.
    m_stepTimer.setEnabled(false);
    m_loader.HoldNextBlock();
    if (m_loader.BlockOnWire()) {
        m_closeAfterBlock = true;
        m_closeWait.start();
        return;
    }
    stopRun();
    event->accept();
}

void TForm1::stopRun()
{
    m_closeWait.stop();
    m_closeAfterBlock = false;
    m_closeAgreed = true;
    // This is read before the port closes, since connectClick calls ForgetProgramState when the
    // program is incomplete.
    const bool incomplete = m_loader.ProgramIncomplete();
    if (connect->text() == kDisconnect)
        connectClick(); // closes the port and logs the warning
    else
        closePort();
    if (incomplete)
        platform::prompts().showMessage(
            QStringLiteral("Programming stopped\nThe program of the Unit/Controller is now missing or incomplete\n"
                           "Start again with step 1 to program it"));
}

QString TForm1::PortMapFile()
{
    return platform::ProgramFolder() + QStringLiteral("senlo.ini");
}

// Resets the window to the simple layout with no file and no connection. Target buttons are
// disabled except Reset and Capture, the first listed port is selected (none when the list is
// empty), and an image read from an empty path replaces any earlier firmware.
void TForm1::FormCreate()
{
    ShowWindowTitle();
    Memo1->clear();
    DataResponse->clear();
    LabPowerOff->setText(QStringLiteral("1. Turn off the power to the Unit/Controller"));
    LabPowerOn->setText(QStringLiteral("4. Turn on the power to the Unit/Controller again"));
    m_expertMode = 0;
    ReconfigInterface();
    GetAvailSerialports(CCommPort);
    CCommPort->setCurrentIndex(CCommPort->count() > 0 ? 0 : -1);
    AddLogLine(QStringLiteral("Program Ready"));
    DisableTargetButtons();
    BResetTarget->setEnabled(true);
    Locate->setEnabled(true);
    m_loader.TargetId.clear();
    m_firmwareFileChosen = 0;
    m_firmware = FirmwareImage::read(QString());
    BStopCapture->setEnabled(false);
    m_loader.SequenceNumber = 0;
}

void TForm1::GetAvailSerialports(QComboBox *box)
{
    // The text in the box is kept across the refresh, so a port typed by hand or chosen earlier
    // survives clear().
    const QString current = box->currentText();
    box->clear();
    box->addItems(platform::SerialPortNames(PortMapFile()));
    if (!current.isEmpty())
        box->setEditText(current);
}

void TForm1::ReconfigInterface()
{
    const bool expert = m_expertMode != 0;
    for (QWidget *w :
         {static_cast<QWidget *>(Panel2), static_cast<QWidget *>(Panel3), static_cast<QWidget *>(TCommPort),
          static_cast<QWidget *>(connect), static_cast<QWidget *>(Locate), static_cast<QWidget *>(BStopCapture),
          static_cast<QWidget *>(BResetTarget), static_cast<QWidget *>(BClearStatus), static_cast<QWidget *>(TBaudRate),
          static_cast<QWidget *>(CBaudRate)})
        w->setVisible(expert);
    GroupBox1->setVisible(!expert);
    Panel_user->setVisible(!expert);
    // Adding a widget to another layout reparents it, and reparenting hides it. The gauge's state
    // is therefore taken before the move and restored after it, and CCommPort's visibility is set
    // again in each branch.
    const bool gaugeShown = !Gauge1->isHidden();
    if (expert) {
        // In the expert row the combo sits between the port label and the connect button. In the
        // simple row, index 2 puts it after the number label and the choose button.
        m_portRow->insertWidget(1, CCommPort);
        CCommPort->setVisible(true);
        m_panel1Layout->addWidget(Gauge1);
        DataResponse->setMinimumHeight(220);
    } else {
        m_userPortRow->insertWidget(2, CCommPort);
        // In the simple layout the list is shown only once a port has been chosen, which is when
        // ButChooseCC is disabled.
        CCommPort->setVisible(!ButChooseCC->isEnabled());
        m_userLayout->addWidget(Gauge1);
        DataResponse->setMinimumHeight(0);
    }
    Gauge1->setVisible(gaugeShown);
}

void TForm1::FormKeyDown(int key)
{
    if (key != Qt::Key_F12)
        return;
    m_expertMode = m_expertMode ? 0 : 1;
    ReconfigInterface();
}

// Keeps at most MaxLogLines lines. With 101 blocks present the first one, and the break after it,
// is removed before the append, giving 100 + 1 = 101. An empty document still reports one block,
// so it counts as 0.
void TForm1::AddLogLine(QPlainTextEdit *memo, const QString &text)
{
    QTextDocument *doc = memo->document();
    const int lines = doc->isEmpty() ? 0 : doc->blockCount();
    if (lines > MaxLogLines - 1) {
        QTextCursor cursor(doc->firstBlock());
        cursor.select(QTextCursor::BlockUnderCursor);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    memo->appendPlainText(text);
    // appendPlainText follows only a memo already scrolled to its end, which the gauge's arrival undoes.
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
}

void TForm1::AddLogLine(const QString &text)
{
    AddLogLine(Memo1, text);
}

void TForm1::EchoResponse(const QString &text)
{
    // The raw responses are logged only in the expert layout and are dropped otherwise.
    if (m_expertMode)
        AddLogLine(DataResponse, text);
}

void TForm1::ButChooseCCClick()
{
    GetAvailSerialports(CCommPort);
    CCommPort->setVisible(true);
    CCommPort->setEnabled(true);
    // The list drops open only when the window is on screen.
    if (isVisible())
        CCommPort->showPopup();
}

// In the simple layout a pick locks the choice: both the combo and the choose button are disabled,
// and step 3 (Connect/Program) becomes available. The expert layout ignores picks here.
void TForm1::CCommPortClick()
{
    if (m_expertMode)
        return;
    ButChooseCC->setEnabled(false);
    CCommPort->setEnabled(false);
    ButConnectProgram->setEnabled(true);
}

void TForm1::TCommPortClick()
{
    GetAvailSerialports(CCommPort);
}

void TForm1::ButConnectProgramClick()
{
    connectClick();
    // Disabled whether or not the connection opened; a failed open re-enables choosing a port
    // instead.
    ButConnectProgram->setEnabled(false);
}

void TForm1::connectClick()
{
    // Connect path: a capture starts only when OpenConnection succeeded, which includes a usable
    // firmware file.
    if (connect->text() != kDisconnect) {
        // Capturing makes sense only on a line that is open.
        if (OpenConnection()) {
            AddLogLine(QStringLiteral("Start Capture"));
            LocateClick();
        }
        return;
    }
    AddLogLine(QStringLiteral("Comm Port Closed"));
    connect->setText(kConnect);
    m_stepTimer.setEnabled(false);
    // Gauge and target buttons are reset only when a firmware file was open for programming at the
    // moment of disconnecting.
    const bool wasProgramming = m_loader.FirmwareFileOpen();
    m_loader.Disconnected();
    BStopCapture->setEnabled(false);
    if (wasProgramming) {
        Gauge1->setVisible(false);
        Gauge1->setValue(0);
        UpdateTargetButtons(m_loader.TargetStatus);
    }
    // A failure while closing is reported with the exception's type and message and does not leave
    // the click handler.
    try {
        closePort();
    } catch (const std::exception &e) {
        platform::prompts().showMessage(QString::fromLatin1(typeid(e).name()) +
                                        QStringLiteral(" error raised, with message : ") +
                                        QString::fromLocal8Bit(e.what()));
    }
    ButChooseCC->setEnabled(true);
    CCommPort->setEnabled(true);
    if (!m_expertMode)
        CCommPort->setVisible(false);
    // The operator's instruction 4 would otherwise read as if the controller were ready to run.
    if (m_loader.ProgramIncomplete()) {
        AddLogLine(QStringLiteral("WARNING - The program of the Unit/Controller is now missing or incomplete"));
        AddLogLine(QStringLiteral("  Start again with step 1 to program it"));
        m_loader.ForgetProgramState();
    }
}

bool TForm1::OpenConnection()
{
    // Any earlier open is closed first, so the same device can be opened again under its new
    // settings.
    closePort();
    const QString name = CCommPort->currentText().trimmed();
    const QString device = platform::ResolveSerialPort(name, PortMapFile());
    m_comm.setDeviceName(device);
    m_comm.setBaudRate(BaudRate);
    // Another program on the device, under whatever name, would read this one's responses and it theirs: the port
    // refuses a device held elsewhere, and trying again would not change that.
    bool open = m_comm.open();
    // Opens at most 101 times in all, stopping early on success or as soon as the failure is that
    // the device is held.
    for (int attempt = 0; !open && m_comm.errorKind() != platform::SerialComm::OpenError::Held && attempt < 100;
         ++attempt) {
        m_comm.close();
        open = m_comm.open();
    }
    if (!open && m_comm.errorKind() == platform::SerialComm::OpenError::Held) {
        AddLogLine(m_comm.errorString());
        AddLogLine(QStringLiteral("Comm Port ") + name + QStringLiteral(" is in use by another program"));
    }
    if (open) {
        AddLogLine(QStringLiteral("Port ") + name + QStringLiteral(" open"));
        connect->setText(kDisconnect);
        // A cancelled file dialog has already closed the port and the window, so nothing further
        // is done here.
        if (!BPicSourceClick())
            return false;
        // The capture and the three erases would leave a controller without a program when the file turns out
        // unusable only then: it was read whole when it was chosen, and is checked before anything reaches the line.
        if (!m_firmware.usable()) {
            AddLogLine(m_firmware.problem);
            // The caption is already kDisconnect, so this takes the disconnect path and closes the
            // port again.
            connectClick();
            return false;
        }
        // The guided sequence starts only with an open port and a usable image.
        m_stepTimer.setEnabled(true);
        return true;
    }
    closePort();
    AddLogLine(QStringLiteral("Could not open Comm Port ") + name);
    connect->setText(kConnect);
    m_stepTimer.setEnabled(false);
    // The operator must be able to choose another port.
    ButChooseCC->setEnabled(true);
    CCommPort->setEnabled(true);
    ButConnectProgram->setEnabled(false);
    return false;
}

bool TForm1::BPicSourceClick()
{
    // The earlier choice is dropped first, so a cancelled dialog leaves no stale file behind.
    m_firmwareFileName.clear();
    EPicSource->clear();
    m_firmwareFileChosen = 0;
    m_firmware = FirmwareImage::read(QString());
    // Files are looked for in the sw_upgrade folder under the program folder, falling back to the
    // program folder itself when that folder does not exist.
    QString dir = platform::ProgramFolder() + QStringLiteral("sw_upgrade");
    if (!QDir(dir).exists())
        dir = platform::ProgramFolder();
    QString path;
    if (!platform::prompts().openFileName(QString(), dir, QStringLiteral("*.cry (*.cry)"), path) || path.isEmpty()) {
        // Cancel ends the program; the port is released on the way out.
        m_stepTimer.setEnabled(false);
        m_loader.Disconnected();
        closePort();
        close();
        return false;
    }
    m_firmwareFileName = path;
    // Marked as chosen even if the read fails: usable() is checked separately, by OpenConnection.
    m_firmwareFileChosen = 1;
    // Read whole now: whatever happens to the file later, what is sent after an erase is the file as checked.
    m_firmware = FirmwareImage::read(path);
    // Re-evaluates the buttons from the target's last status, so Program PIC follows the new
    // choice.
    UpdateTargetButtons(m_loader.TargetStatus);
    EPicSource->setText(path);
    AddLogLine(path);
    return true;
}

void TForm1::LocateClick()
{
    m_loader.StartCapture();
    BStopCapture->setEnabled(true);
}

void TForm1::BStopCaptureClick()
{
    m_loader.StopSupervisor();
    BStopCapture->setEnabled(false);
    Locate->setEnabled(true);
    AddLogLine(QStringLiteral("Stop Capture"));
}

void TForm1::BEraseClick()
{
    m_loader.StartErase(CommandEraseAll);
    AddLogLine(QStringLiteral("Erase Target"));
}

void TForm1::BEraseEEClick()
{
    m_loader.StartErase(CommandEraseEeprom);
    AddLogLine(QStringLiteral("Erase Data "));
}

void TForm1::BErasePRGClick()
{
    m_loader.StartErase(CommandErasePgm);
    AddLogLine(QStringLiteral("Erase Program"));
}

void TForm1::BPicProgramClick()
{
    m_blockCount = 0;
    // The run sends the image held in memory, not the file as it is now on disk.
    const bool started = m_loader.StartProgramming(m_firmware);
    // Without a file to send the guided run ends here rather than waiting for nothing.
    if (!started && SequenceRunning())
        m_loader.Step = 98;
    ShowWindowTitle();
}

void TForm1::BResetTargetClick()
{
    m_loader.SendCommand(CommandReset);
    Gauge1->setVisible(false);
    AddLogLine(QStringLiteral("Reset Target"));
}

void TForm1::BClearStatusClick()
{
    DataResponse->clear();
    Memo1->clear();
}

void TForm1::ProgrammingComplete()
{
    ShowWindowTitle();
    Gauge1->setVisible(false);
    Gauge1->setValue(0);
    m_blockCount = 0;
    ButChooseCC->setEnabled(true);
    CCommPort->setEnabled(true);
    m_loader.CloseFirmware();
    UpdateTargetButtons(m_loader.TargetStatus);
    // Case 99 of the step timer leaves Step unchanged, so a reset goes out on every tick until
    // Step is changed elsewhere.
    m_loader.Step = 99;
}

void TForm1::BRHProgramTimerTimer()
{
    // Each handled step except 99 sets Step to 0 before acting, so an action runs once and the
    // timer then idles until the loader sets the next Step. The connect button is disabled at step
    // 3 and enabled again by 9 or 98.
    switch (m_loader.Step) {
    case 3:
        connect->setEnabled(false);
        m_loader.Step = 0;
        BEraseClick();
        break;
    case 6:
        m_loader.Step = 0;
        BEraseEEClick();
        break;
    case 8:
        m_loader.Step = 0;
        BErasePRGClick();
        break;
    case 7:
        m_loader.Step = 0;
        BPicProgramClick();
        break;
    case 99:
        BResetTargetClick();
        break;
    case 9:
        m_loader.Step = 0;
        m_stepTimer.setEnabled(false);
        connect->setEnabled(true);
        if (connect->text() == kDisconnect)
            connectClick();
        break;
    // The end of a failed run: like 9, it also hides the gauge and lets the operator choose a port
    // again.
    case 98:
        m_loader.Step = 0;
        Gauge1->setVisible(false);
        m_stepTimer.setEnabled(false);
        connect->setEnabled(true);
        if (connect->text() == kDisconnect)
            connectClick();
        ButChooseCC->setEnabled(true);
        break;
    default:
        break;
    }
}

void TForm1::VaCommRxFlag()
{
    m_loader.ReceiveRecord();
}

void TForm1::releaseProgrammingHold()
{
    // The hold set by DisableTargetButtons ends only once no firmware file is open.
    if (!m_programmingHold || m_loader.FirmwareFileOpen())
        return;
    m_programmingHold = false;
    BPicSource->setEnabled(true);
    BResetTarget->setEnabled(true);
}

void TForm1::DisableTargetButtons()
{
    for (QPushButton *b : {Locate, BPicProgram, BErase, BEraseEE, BErasePRG})
        b->setEnabled(false);
    // No other file and no reset may cut into a programming run.
    if (m_loader.FirmwareFileOpen()) {
        m_programmingHold = true;
        BPicSource->setEnabled(false);
        BResetTarget->setEnabled(false);
    }
}

void TForm1::UpdateTargetButtons(quint16 status)
{
    releaseProgrammingHold();
    // Erase buttons are enabled only while the target reports loader mode. Program also needs a
    // chosen file, and Reset stays off during an open programming file.
    if (status & StatusInLoaderMode) {
        BErase->setEnabled(true);
        BEraseEE->setEnabled(true);
        BErasePRG->setEnabled(true);
        BResetTarget->setEnabled(!m_loader.FirmwareFileOpen());
        BPicProgram->setEnabled(m_firmwareFileChosen != 0);
    } else {
        DisableTargetButtons();
    }
    Locate->setEnabled(true);
    BStopCapture->setEnabled(false);
}

void TForm1::ShowWindowTitle()
{
    setWindowTitle(WindowTitle);
}

void TForm1::GaugeStart(int maximum)
{
    m_blockCount = 0;
    // A negative maximum is clamped to 0.
    Gauge1->setMaximum(qMax(maximum, 0));
    Gauge1->setValue(0);
    Gauge1->setVisible(true);
}

void TForm1::GaugeCountBlock()
{
    ++m_blockCount;
    // A partial last block counts as sent even though the gauge has no room for it.
    Gauge1->setValue(qMin(m_blockCount, Gauge1->maximum()));
}

bool TForm1::SequenceRunning() const
{
    // The guided sequence counts as running exactly while the step timer is enabled.
    return m_stepTimer.Enabled();
}

void TForm1::WritePort(const QByteArray &bytes)
{
    m_comm.writeBytes(bytes);
}

QString TForm1::ReadPort()
{
    return m_comm.readAllText();
}

} // namespace bootloader
