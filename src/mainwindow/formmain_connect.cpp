// Start sequence, connection by port scan or profile dialog, the typed-ID ping and the loading of a device profile.
#include "formmain.h"

#include "forms.h"
#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "platform/inifile.h"
#include "platform/modbuscontrol.h"
#include "platform/prompts.h"
#include "platform/timer.h"
#include "setupdialog.h"
#include "splashscreen.h"
#include "tools/testform.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {

constexpr int RetriesOnNoReply = 2;
constexpr int ConnectSleepMs = 100;
// Added to the link's own times before a ping counts as lost: port opening, thread hand-over, a busy machine.
constexpr int PingMarginMs = 2000;

const QString kProfileFilter =
    QStringLiteral("pls (*.pls);;zls;csv ( *.zls *.csv);;txt (*.txt);;DAL (SD Card Datalog) (*.DAL);;"
                   "SDpls (SC Card Datalog profile) (*.SDpls)");

TCurrentInifilesPath &paths()
{
    return Splashscreen->CurrentInifilesPath;
}

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Runs one step; a failure goes to the event log and the caller goes on with its next step.
bool guarded(TFormMain &form, const QString &what, const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        form.LogEvent(what + QStringLiteral(": ") + errorText(e));
    }
    return false;
}

// Position of the first "key=value" line with this key (case ignored), -1 when there is none.
int indexOfKey(const QStringList &lines, const QString &key)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (AppTools::LineKey(lines.at(i)).compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Position of a port name in the list (case ignored), -1 when it is not there.
int indexOfName(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A Modbus node address the link can ping: a whole number from 1 to 247.
bool readNodeAddress(const QString &text, int &node)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < 1 || value > 247)
        return false;
    node = value;
    return true;
}

// The four identification numbers, each followed by a line break.
QString identificationText(const QStringList &numbers)
{
    QString text;
    for (const QString &n : numbers)
        text += n + QLatin1Char('\n');
    return text;
}

// A whole number of 0 or more, else fallback.
int wholeOr(const QString &text, int fallback)
{
    const int value = AppTools::WholeOr(text, -1);
    return value >= 0 ? value : fallback;
}

// Node address of the profile's first device; false with the reason when there is none to ping.
bool firstDeviceNodeAddress(const TModbusPanel &panel, QString &address, QString &reason)
{
    if (panel.Devices().Count() == 0) {
        reason = paths().ProfileFile.isEmpty()
                     ? QStringLiteral("No profile is loaded, so there is no node address to ping.")
                     : QStringLiteral("The profile %1 has no device, so there is no node address to ping.")
                           .arg(paths().ProfileFile);
        return false;
    }
    const QString name = panel.Devices().GetItem(0)->Name;
    int node = -1;
    try {
        node = panel.NodeAddressOfDevice(name);
    } catch (const AppTools::ListIndexError &) {
        reason = QStringLiteral("The device \"%1\" of the profile has no read request, so there is no node address "
                                "to ping.")
                     .arg(name);
        return false;
    }
    if (!readNodeAddress(QString::number(node), node)) {
        reason = QStringLiteral("The device \"%1\" of the profile has no valid node address (1 to 247), so no ping "
                                "was started.")
                     .arg(name);
        return false;
    }
    address = QString::number(node);
    return true;
}

// In the event log and on screen.
void tell(TFormMain &form, const QString &text)
{
    form.LogEvent(text);
    platform::prompts().showMessage(text);
}

void tellSkippedAutoloadId(TFormMain &form, const QString &line)
{
    tell(form,
         QStringLiteral("[AutoloadID] %1 is no valid node address (1 to 247); it is skipped.").arg(line.trimmed()));
}

// Texts for a language file that lacks [TestfileComport] lines, so no message box is ever empty.
QString defaultComportMessage(int position)
{
    switch (position) {
    case 0:
        return QStringLiteral("The chosen file is not a valid setpoint file.");
    case 1:
        return QStringLiteral("No data from the device yet.");
    case 2:
        return QStringLiteral("No serial port found.");
    case 3:
        return QStringLiteral("No device answered on any serial port.");
    case 4:
        return QStringLiteral("The profile file of the identified device was not found:");
    case 5:
        return QStringLiteral("The identified model is not listed in the system file:");
    case 6:
        return QStringLiteral("The identified model family is not listed in the system file:");
    default:
        return QString();
    }
}

// The profile file's steps, each on its own: a failing one does not keep the others from running. An identified
// device is marked so before the steps after the load run.
void loadProfile(TFormMain &form, const QString &path, bool identified)
{
    paths().ProfileFile = path;
    guarded(form, QStringLiteral("Profile graph points"), [&] { form.LoadGraphPoints(path); });
    guarded(form, QStringLiteral("Profile pages"), [&] { form.LoadProfilePages(path); });
    guarded(form, QStringLiteral("Profile"), [&] { form.ApplyProfile(); });
    if (identified)
        form.DeviceIdentified = true;
    guarded(form, QStringLiteral("After profile load"), [&] { form.AfterProfileLoaded(); });
}

} // namespace

// ---- start sequence

void TFormMain::InitTimerTimer()
{
    InitTimer->setEnabled(false);
    guarded(*this, QStringLiteral("Start"), [this] {
        GraphPointLines.clear();
        VisibleGraphLines.clear();
        ChannelNames.clear();
        PlottedChannelCount = 0;
    });
    if (!TestPageEnabled)
        guarded(*this, QStringLiteral("Connect"), [this] { ConnectDevice(); });
    guarded(*this, QStringLiteral("Graph setup"), [this] { SetupGraph(true); });
    guarded(*this, QStringLiteral("Setpoint grid"), [this] { LayoutSetpointGrid(); });
    guarded(*this, QStringLiteral("Command line"), [this] {
        ParseCommandLine();
        if (!SystemParameters.SetpointFile.isEmpty())
            ProductionWrite();
    });
}

// ---- connection

void TFormMain::ConnectDevice()
{
    if (!ModbusPanel)
        return;
    // The wait below lets the menus run; a second connect on top of a running scan would steal its answers.
    if (ModbusPanel->PingMode() == 1 || ScanState == 1) {
        LogEvent(QStringLiteral("A port scan or ping is already under way."));
        return;
    }
    if (!PortScan) {
        if (!TestPageEnabled)
            OpenProfileDialog();
        return;
    }

    if (AutoloadProfile && !AutoloadIDs.isEmpty()) {
        int index = 0;
        int node = 0;
        for (; index < AutoloadIDs.size(); ++index) {
            if (readNodeAddress(AppTools::LineValue(AutoloadIDs.at(index)), node))
                break;
            tellSkippedAutoloadId(*this, AutoloadIDs.at(index));
        }
        if (index >= AutoloadIDs.size()) {
            LogEvent(QStringLiteral("No valid node address in [AutoloadID]: no port scan."));
            return;
        }
        ModbusPanel->SetAutoloadIndex(index);
        ModbusPanel->SetPingAddress(QString::number(node));
    } else {
        OpenProfileDialog();
        if (!ModbusPanel)
            return;
        QString address, reason;
        if (!firstDeviceNodeAddress(*ModbusPanel, address, reason)) {
            tell(*this, reason);
            return;
        }
        ModbusPanel->SetPingAddress(address);
    }

    ScanState = 0;
    ScanForDevice();
    if (!ModbusPanel || ModbusPanel->PingMode() != 1)
        return;

    // Every ping ends with an answer or an error within the link's own times; should the answer never come
    // (a lost completion, a stuck port), the scan is ended here instead of holding the start for ever.
    const int limitMs = 2 * wholeOr(ModbusPanel->CommPort().TimeOuttrans, 1000) +
                        platform::scaledMs(wholeOr(ModbusPanel->CommPort().DelayBetween, 1000)) + PingMarginMs;
    QElapsedTimer sinceAnswer;
    sinceAnswer.start();
    const QMetaObject::Connection watch =
        connect(ModbusPanel, &TModbusPanel::OnPingTestDone, this, [&sinceAnswer] { sinceAnswer.restart(); });
    const auto unwatch = qScopeGuard([&watch] { QObject::disconnect(watch); });
    while (ModbusPanel && ModbusPanel->PingMode() == 1) {
        if (sinceAnswer.elapsed() > limitMs) {
            LogEvent(QStringLiteral("No answer to the ping on %1 within %2 ms: the port scan is ended.")
                         .arg(ModbusPanel->CommPort().CommAdapter)
                         .arg(limitMs));
            endScanWithoutAnswer();
            break;
        }
        platform::PumpWait(ConnectSleepMs);
    }
}

void TFormMain::abandonScan()
{
    endPing();
    ScanState = 0;
    PortList.clear();
    setProgress(0, false);
}

void TFormMain::endScanWithoutAnswer()
{
    abandonScan();
    showComportMessage(3);
    if (AutoloadProfile && !TestPageEnabled)
        OpenProfileDialog();
}

void TFormMain::ScanForDevice()
{
    if (!ModbusPanel)
        return;
    try {
        DeviceIdentified = false;
        HardwareVariant = 1;
        setProgress(0, true);

        if (!AutoloadProfile && !ProfileLoaded) {
            OpenProfileDialog();
            SetupGraph(true);
            QString address, reason;
            if (!firstDeviceNodeAddress(*ModbusPanel, address, reason)) {
                abandonScan();
                tell(*this, reason);
                return;
            }
            ModbusPanel->SetPingAddress(address);
        }

        if (ScanState == 0) {
            StopLog(TrafficButton);
            AppTools::GetComPortList(PortList);
            ModbusPanel->ReadSettings();
            const int stored = indexOfName(PortList, ModbusPanel->CommPort().CommAdapter);
            if (stored > 0)
                PortList.swapItemsAt(0, stored);
            if (!ModbusPanel->CommPort().Enabled) {
                // Nothing starts; a ping still marked as under way (a further address) is ended.
                if (ModbusPanel->PingMode() == 1)
                    endPing();
                return;
            }
            if (PortList.isEmpty()) {
                abandonScan();
                showComportMessage(2);
                return;
            }
            int node = 0;
            if (!readNodeAddress(ModbusPanel->PingAddress(), node)) {
                abandonScan();
                const QString reason =
                    QStringLiteral("\"%1\" is no valid node address (1 to 247): no ping was started.")
                        .arg(ModbusPanel->PingAddress());
                tell(*this, reason);
                return;
            }
            PortIndex = 0;
            RetryCount = 0;
            startPing(PortList.at(0));
            ScanState = 1;
            setProgress(10, true);
            return;
        }

        const QString result = ModbusPanel->PingResult();
        if (result.contains(QLatin1String("Error"), Qt::CaseInsensitive)) {
            if (AppTools::DigitsToIntDef(result) == platform::ModbusControl::ResultNoReply &&
                RetryCount < RetriesOnNoReply) {
                ++RetryCount;
            } else {
                RetryCount = 0;
                ++PortIndex;
            }
            const int ports = int(PortList.size());
            setProgress(ports > 0 ? PortIndex * 100 / ports : 100, true);
            if (PortIndex < ports) {
                startPing(PortList.at(PortIndex));
                return;
            }

            // Every port failed with this address: on to the next listed address that is one.
            int next = -1;
            int node = 0;
            for (int i = ModbusPanel->AutoloadIndex() + 1; !PortList.isEmpty() && i < AutoloadIDs.size(); ++i) {
                if (readNodeAddress(AppTools::LineValue(AutoloadIDs.at(i)), node)) {
                    next = i;
                    break;
                }
                tellSkippedAutoloadId(*this, AutoloadIDs.at(i));
            }
            if (next >= 0) {
                ModbusPanel->SetAutoloadIndex(next);
                ModbusPanel->SetPingAddress(QString::number(node));
                setProgress(0, true);
                PortIndex = 0;
                ScanState = 0;
                // Whatever this answers, the scan restarts from state 0 with the new address.
                startPing(PortList.at(0));
                return;
            }
            endScanWithoutAnswer();
            return;
        }

        // An answer: the device is on this port.
        endPing();
        ScanState = 0;
        const QString port = PortList.value(PortIndex);
        platform::IniFile system(paths().SystemFile);
        if (!port.isEmpty() &&
            !system.writeString(QStringLiteral("CommInitModbus"), QStringLiteral("CommAdapter"), port))
            LogEvent(QStringLiteral("[CommInitModbus] CommAdapter=%1 could not be written to %2: %3")
                         .arg(port, paths().SystemFile, system.lastError()));
        TModbusPanel::SplitIdentification(PortList, result);
        const QStringList id = PortList;
        PortList.clear();
        if (!AutoloadProfile) {
            setProgress(0, false);
            return;
        }

        // An answer that is no identification has no family to look up.
        if (id.size() != 4 || indexOfKey(ModelFamilies, id.at(0)) < 0) {
            showComportMessage(6, QStringLiteral(" ") + (id.size() == 4 ? identificationText(id) : result));
            setProgress(0, false);
            if (!TestPageEnabled) {
                OpenProfileDialog();
                if (!paths().ProfileFile.isEmpty()) {
                    ApplyProfile();
                    AfterProfileLoaded();
                }
            }
            return;
        }
        const int model = indexOfKey(ModelProfiles, id.at(3) + QLatin1Char('_') + id.at(1));
        if (model < 0) {
            showComportMessage(5, QStringLiteral(" ") + identificationText(id));
            setProgress(0, false);
            if (!TestPageEnabled)
                OpenProfileDialog();
            return;
        }
        HardwareVariant = id.at(1).toInt() > 1 ? 2 : 1;
        const QString base = AppTools::LineValue(ModelProfiles.at(model)).trimmed();
        const QString folder = paths().DataRoot + QStringLiteral("profile/");
        const QString file = LanguageProfileName(folder + base, QStringLiteral(".pls"));
        if (QFileInfo(file).isFile()) {
            setProgress(0, false);
            loadProfile(*this, file, true);
        } else {
            // The profile in use stays the one that was loaded, not a file that is not there.
            showComportMessage(4, QStringLiteral(" ") + folder + base);
            setProgress(0, false);
            if (!TestPageEnabled)
                OpenProfileDialog();
        }
    } catch (const std::exception &e) {
        abandonScan();
        LogEvent(QStringLiteral("Port scan: ") + errorText(e));
    }
}

namespace {

// Why a ping by ID gave no identification, for the user.
QString pingFailureText(const TModbusPanel &panel)
{
    const QString node = panel.PingAddress();
    const QString port = panel.CommPort().CommAdapter;
    const QString result = panel.PingResult();
    if (result == QStringLiteral("Error %1").arg(platform::ModbusControl::ResultPortError)) {
        const QString why = panel.ModbusControl() ? panel.ModbusControl()->OpenError() : QString();
        return QStringLiteral("Ping: port %1 could not be opened%2; ID %3 was not asked.")
            .arg(port, why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why), node);
    }
    if (result == QStringLiteral("Error %1").arg(platform::ModbusControl::ResultNoReply))
        return QStringLiteral("Ping: no answer from ID %1 on port %2.").arg(node, port);
    if (result.startsWith(QLatin1String("Error")))
        return QStringLiteral("Ping: no valid answer from ID %1 on port %2 (%3).").arg(node, port, result);
    return QStringLiteral("Ping: the answer of ID %1 on port %2 is no identification (\"%3\").")
        .arg(node, port, result);
}

} // namespace

void TFormMain::PingTestDone()
{
    try {
        if (!ModbusPanel)
            return;
        // A late answer to a ping that was already given up must not start a scan of its own.
        if (ModbusPanel->PingMode() != 1) {
            LogEvent(QStringLiteral("Ping answer without a ping under way ignored: ") + ModbusPanel->PingResult());
            return;
        }
        if (PingByIdMode)
            PingById();
        else
            ScanForDevice();
    } catch (const std::exception &e) {
        LogEvent(QStringLiteral("Ping: ") + errorText(e));
    }
}

void TFormMain::PingById()
{
    if (!ModbusPanel)
        return;
    try {
        if (ScanState == 1 && !PingByIdMode) {
            LogEvent(QStringLiteral("A port scan is under way: no ping by ID."));
            return;
        }
        if (ScanState == 0) {
            StopLog(TrafficButton);
            ModbusPanel->ReadSettings();
            // The ping goes out only while the link is on in the system file; asking for an ID first would
            // promise one.
            if (!ModbusPanel->CommPort().Enabled) {
                tell(*this, QStringLiteral("Ping: the Modbus link is switched off ([CommInitModbus] Enabled in %1). "
                                           "Tick its box and press OK, then ping.")
                                .arg(ModbusPanel->SettingsFile()));
                return;
            }
            QString answer;
            do {
                answer = QStringLiteral("20");
                if (!platform::prompts().inputQuery(QStringLiteral("Modbus ID"),
                                                    QStringLiteral("Please type Modbus ID"), answer))
                    return; // Cancel pings nothing
            } while (answer.isEmpty());
            int node = 0;
            if (!readNodeAddress(answer, node)) {
                const QString reason =
                    QStringLiteral("\"%1\" is no valid Modbus ID (1 to 247): no ping was started.").arg(answer);
                tell(*this, reason);
                return;
            }
            ModbusPanel->SetPingAddress(QString::number(node));
            // The port the set-up dialog shows chosen, the first of its list when none is.
            QComboBox *ports = SetupForm ? SetupForm->DropModbusComm : nullptr;
            if (!ports || ports->count() == 0) {
                showComportMessage(2);
                return;
            }
            if (TSetupForm::SelectedEntry(*ports).isEmpty())
                ports->setCurrentIndex(0);
            const QString selected = ports->itemText(ports->currentIndex());
            ModbusPanel->SetCommAdapter(selected);
            startPing(selected);
            ScanState = 1;
            PingByIdMode = true;
            return;
        }

        QStringList id;
        TModbusPanel::SplitIdentification(id, ModbusPanel->PingResult());
        ScanState = 0;
        endPing();
        PingByIdMode = false;
        if (!id.isEmpty()) {
            platform::prompts().showMessage(id.join(QLatin1Char('\n')));
            return;
        }
        // No identification: saying nothing would leave the status bar's "OK" of the port's opening as the answer.
        const QString failure = pingFailureText(*ModbusPanel);
        LogEvent(failure);
        ModbusPanel->ShowStatusLabel(failure);
        platform::prompts().showMessage(failure);
    } catch (const std::exception &e) {
        endPing();
        ScanState = 0;
        PingByIdMode = false;
        LogEvent(QStringLiteral("Ping by ID: ") + errorText(e));
    }
}

void TFormMain::startPing(const QString &port)
{
    QString failure;
    if (ModbusPanel->StartPing(port, failure))
        return;
    // Counts as a ping that found no open port, answered like the link answers one, so the scan goes on.
    LogEvent(QStringLiteral("Port %1 cannot be opened: %2").arg(port, failure));
    const QPointer<TModbusPanel> panel = ModbusPanel;
    QTimer::singleShot(0, ModbusPanel, [panel] {
        if (panel && panel->PingMode() == 1)
            panel->DoPingTestDone();
    });
}

void TFormMain::endPing()
{
    if (!ModbusPanel)
        return;
    ModbusPanel->EndPing();
}

void TFormMain::showComportMessage(int position, const QString &tail)
{
    QString text = position >= 0 && position < ComportMessages.size()
                       ? AppTools::LineValue(ComportMessages.at(position))
                       : QString();
    if (text.trimmed().isEmpty())
        text = defaultComportMessage(position);
    LogEvent(QString(text + tail).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed());
    platform::prompts().showMessage(text + tail);
}

void TFormMain::setProgress(int percent, bool visible)
{
    FileProgressBar->setValue(qBound(0, percent, 100));
    FileProgressBar->setVisible(visible);
}

// ---- profile dialog and menu entries

void TFormMain::OpenProfileDialog()
{
    QString path;
    const bool chosen = platform::prompts().openFileName(
        FileDialogText.DialogOpenProfileCaption, paths().DataRoot + QStringLiteral("profile/"), kProfileFilter, path);
    if (!chosen || path.isEmpty()) {
        ProfileLoaded = false;
        return;
    }
    if (!QFileInfo(path).isFile()) {
        LogEvent(path + QStringLiteral(" does not exist: no profile loaded."));
        ProfileLoaded = false;
        return;
    }
    loadProfile(*this, path, false);
}

void TFormMain::OpenProfile2Click()
{
    guarded(*this, QStringLiteral("Open profile"), [this] {
        if (!BusActionAgreed(QStringLiteral("Open profile (F2)")))
            return;
        if (platform::prompts().messageDlg(MessagesText.MessageStopLog, platform::MsgType::Information,
                                           platform::OkCancel) != platform::Button::Ok)
            return;
        StopLog(TrafficButton);
        OpenProfileDialog();
        SetupGraph(true);
        ClearGraph();
    });
}

void TFormMain::ScanForDevice1Click()
{
    guarded(*this, QStringLiteral("Scan for device"), [this] {
        if (!TestPageEnabled && BusActionAgreed(QStringLiteral("Scan for device (F9)")))
            ConnectDevice();
    });
}

// ---- profile load

void TFormMain::LoadGraphPoints(const QString &Path)
{
    GraphPointLines.clear();
    VisibleGraphLines.clear();
    PlottedChannelCount = 0;
    const platform::IniFile profile(Path);
    for (const QString &line : profile.readSectionValues(QStringLiteral("GraphPoints"))) {
        const QString key = AppTools::LineKey(line);
        QString value = AppTools::LineValue(line);
        if (AppTools::GetRecordField(value, 13).trimmed().isEmpty()) {
            const QString t = value.trimmed();
            value = t.endsWith(QLatin1Char(';')) ? t + key + QLatin1Char(';')
                                                 : t + QLatin1Char(';') + key + QLatin1Char(';');
        }
        GraphPointLines << value;
        if (AppTools::GetRecordField(value, 12).trimmed() == QLatin1String("1"))
            ++PlottedChannelCount;
    }
    if (profile.sectionExists(QStringLiteral("VisibleGraph")))
        VisibleGraphLines = profile.readSectionValues(QStringLiteral("VisibleGraph"));
    ProfileLoaded = true;
    LogEvent(Path + QStringLiteral(" opened"));
    setWindowTitle(Path);
    ProfilePath = Path;
    ChannelNames.clear();
    for (const QString &line : GraphPointLines)
        ChannelNames << AppTools::GetRecordField(line, 0).trimmed();
}

void TFormMain::LoadProfilePages(const QString &Path)
{
    const platform::IniFile profile(Path);
    const QString cfg = paths().CfgDir;

    UnitTestFile = profile.readString(QStringLiteral("TestPage"), QStringLiteral("UnitTestFile"));
    if (UnitTestFile.isEmpty() || !QFileInfo(cfg + UnitTestFile).isFile()) {
        TestPageEnabled = false;
        TestPageAutoShow = false;
        TestPage1->setVisible(false);
    } else if (TestPageEnabled && TestForm) {
        TestForm->ProfileNamesSpec(UnitTestFile);
    }

    IBNTAutoshow = AppTools::IsTrueSwitch(profile.readString(QStringLiteral("IBNTPage"), QStringLiteral("Autoshow")));
    IBNTFileName = profile.readString(QStringLiteral("IBNTPage"), QStringLiteral("IBNTFileName"));
    if (IBNTFileName.isEmpty() || !QFileInfo(cfg + IBNTFileName).isFile()) {
        IBNTAutoshow = false;
        Inbreibnametool1->setVisible(false);
        CommissioningKeyEnabled = false;
    } else {
        // The entry is never shown; its key follows the profile in use.
        CommissioningKeyEnabled = true;
    }

    const QString lock = QStringLiteral("DisableWritingForbidden");
    WriteLock.SNUM = profile.readInteger(lock, QStringLiteral("SNUM"), 0);
    WriteLock.MADR = profile.readInteger(lock, QStringLiteral("MADR"), 0);
    WriteLock.EnableValue = profile.readInteger(lock, QStringLiteral("EnableValue"), 0);
    WriteLock.ThresholdValue = profile.readInteger(lock, QStringLiteral("ThresholdValue"), 0);
    WriteLock.Enabled = AppTools::IsTrueSwitch(profile.readString(lock, QStringLiteral("Enabled")));
    WriteLockCheck = TWriteLockCheck(); // a write of the profile before is no longer this lock's to count

    if (AppTools::IsTrueSwitch(profile.readString(QStringLiteral("WartungPage"), QStringLiteral("Enabled")))) {
        WartungTool1->setVisible(true);
        WartungTool1->setEnabled(true);
    }
}

void TFormMain::ApplyProfile()
{
    if (ModbusPanel) {
        ModbusPanel->SetProfileFile(paths().ProfileFile);
        // A bad switch in the profile still leaves the devices that did load in place.
        guarded(*this, QStringLiteral("Profile ") + paths().ProfileFile, [this] { ModbusPanel->LoadProfile(); });
        // Such a device never completes a cycle, so it gives no datalog line: the screen alone would not say why.
        for (const QString &refusal : std::as_const(ModbusPanel->ProfileRefusals()))
            LogEvent(refusal);
    }
    guarded(*this, QStringLiteral("Setpoint tree"), [this] { BuildSetpointTree(); });
    if (TheTab->indexOf(TabGraph) >= 0)
        TheTab->setCurrentWidget(TabGraph);
    guarded(*this, QStringLiteral("Graph setup"), [this] { SetupGraph(true); });

    const platform::IniFile profile(paths().ProfileFile);
    const QString section = QStringLiteral("ErrorlogQestions");
    ErrorLogRequests = profile.readSectionValues(section);
    if (profile.readString(section, QStringLiteral("ErrorLogEnable")).toLower() == QLatin1String("false"))
        Errorlog1->setVisible(false);
    ErrorLogDebug = AppTools::IsTrueSwitch(profile.readString(section, QStringLiteral("DebugLog")));
    for (const QString &key : {QStringLiteral("ErrorLogEnable"), QStringLiteral("DebugLog")}) {
        for (int i = indexOfKey(ErrorLogRequests, key); i >= 0; i = indexOfKey(ErrorLogRequests, key))
            ErrorLogRequests.removeAt(i);
    }
}

void TFormMain::AfterProfileLoaded()
{
    guarded(*this, QStringLiteral("Power meter"), [this] { HookPowerMeter(); });

    if (PortScan && AutoloadProfile && LogAutoStart)
        TimerLogAutostart->setEnabled(true);

    if (IBNTAutoshow)
        Inbreibnametool1Click();
    else if (TestPageAutoShow && TestPageEnabled)
        TestPage1Click();

    const platform::IniFile profile(paths().ProfileFile);
    const platform::IniFile system(paths().SystemFile);
    const QString ostvang = QStringLiteral("Ostvang");
    if (profile.sectionExists(ostvang) &&
        profile.readString(ostvang, QStringLiteral("PCToolType")) == QLatin1String("PCToolKMR600") &&
        system.readString(ostvang, QStringLiteral("PCTool")) == QLatin1String("true"))
        PCTool1Click();
}

QString TFormMain::LanguageProfileName(const QString &Base, const QString &Ext) const
{
    QString language = QFileInfo(paths().LanguageFile).fileName();
    const int dot = language.indexOf(QLatin1String(".lng"), 0, Qt::CaseInsensitive);
    if (dot >= 0)
        language.remove(dot, 4 + 6);
    return Base + QLatin1Char('_') + language + Ext;
}

void TFormMain::TimerLogAutostartTimer()
{
    TimerLogAutostart->setEnabled(false);
    // Logging that runs already (a tool started it for its unit) keeps its datalog: a new start would set it aside.
    if (Logging)
        return;
    guarded(*this, QStringLiteral("Log auto-start"),
            [this] { StartLog(TBusAction{QStringLiteral("Log auto-start")}, false, true); });
}
