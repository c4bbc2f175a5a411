#include "windows/player/TPlayer.h"

#include "controls/SpinButton.h"
#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "core/Core.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyUpFilter.h"
#include "platform/ui/ScrollLever.h"
#include "player/PlayerTexts.h"
#include "windows/ProgramObjects.h"
#include "windows/player/TSMFInfo.h"

#include <QAction>
#include <QDateTime>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <unistd.h>

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 305;
const char* const kFilter = "Midi-Files (*.mid);;All Files (*.*)";

enum class Glyph { Play, Pause, Stop, Record };

QPixmap glyph(Glyph kind) {
    QPixmap pixmap(21, 21);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    switch (kind) {
    case Glyph::Play: {
        QPainterPath path;
        path.moveTo(5, 3);
        path.lineTo(18, 10.5);
        path.lineTo(5, 18);
        path.closeSubpath();
        p.fillPath(path, QColor(0, 128, 0));
        break;
    }
    case Glyph::Pause:
        p.setBrush(QColor(0, 0, 128));
        p.drawRect(5, 4, 4, 13);
        p.drawRect(12, 4, 4, 13);
        break;
    case Glyph::Stop:
        p.setBrush(Qt::black);
        p.drawRect(5, 5, 11, 11);
        break;
    case Glyph::Record:
        p.setBrush(QColor(192, 0, 0));
        p.drawEllipse(4, 4, 13, 13);
        break;
    }
    return pixmap;
}

// A speed button: up, disabled, pressed, and held down (On shows `down`).
QToolButton* speedButton(QWidget* parent, int x, Glyph up, Glyph down, bool toggles) {
    auto* button = new QToolButton(parent);
    button->setGeometry(x, 8, 35, 35);
    QIcon icon;
    icon.addPixmap(glyph(up), QIcon::Normal, QIcon::Off);
    icon.addPixmap(glyph(down), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setIconSize(QSize(21, 21));
    button->setCheckable(toggles);
    return button;
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string fileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

} // namespace

TPlayer::TPlayer(QWidget* parent) : QWidget(parent) {
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    createMenu();
    createControls();
    setFixedSize(kWidth, kHeight);
    platform::ui::setHelpTopic(this, HelpContext);
    m_control.SetLoopBox(m_loop->isChecked());
    ResetDisplay();
    refreshCaptions();
    // The player sends through the core's output port while it is open, with the tools'
    // clock and accuracy.
    if (core::Core* c = core::Core::find()) {
        connect(c, &core::Core::outputHandleChanged, this,
                [this](HMIDIOUT handle) { SetMidiOut(handle); });
        connect(c, &core::Core::toolOptionsChanged, this, [this](const core::ToolOptions& tools) {
            SetClockEnabled(tools.SendMTC);
            SetAccuracy(tools.TimerAccuracy);
        });
    }
}

// The file goes without a question (that belongs to closing), while the window it reports to
// is still whole: its going resets the display.
TPlayer::~TPlayer() {
    m_control.Release();
}

void TPlayer::createMenu() {
    m_menu = new QMenuBar(this);
    QMenu* file = m_menu->addMenu("&File");
    m_open = file->addAction("&Open");
    connect(m_open, &QAction::triggered, this, [this] { Open1Click(); });
    m_saveAs = file->addAction("Save &As");
    // The desktop's standard keys for the file commands, in the whole window.
    m_open->setShortcut(QKeySequence("Ctrl+O"));
    m_saveAs->setShortcut(QKeySequence("Ctrl+Shift+S"));
    addActions({m_open, m_saveAs});
    connect(m_saveAs, &QAction::triggered, this, [this] { SaveAs1Click(); });
    connect(file->addAction("&Close"), &QAction::triggered, this, [this] { close(); });
    file->addSeparator();
    connect(file->addAction("&Info"), &QAction::triggered, this, [this] {
        if (SMFInfo) {
            if (!SMFInfo->isVisible())
                FillInfo();
            SMFInfo->show();
            m_showInfo = true;
        }
    });
    m_setInit = file->addAction("&Set Init-params");
    connect(m_setInit, &QAction::triggered, this, [this] {
        if (OnSetInitParams)
            OnSetInitParams();
    });
    m_scrolling = file->addAction("Scrolling &Message...");
    connect(m_scrolling, &QAction::triggered, this, [this] {
        if (OnScrollingMessage)
            OnScrollingMessage();
    });
    m_recentSeparator = file->addSeparator();
    m_recentSeparator->setVisible(false);
    for (std::size_t i = 0; i < m_recentItems.size(); ++i) {
        QAction* item = file->addAction(QString());
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, item] {
            // The item keeps the full path in its hint.
            Load(item->statusTip().toStdString());
        });
        m_recentItems[i] = item;
    }
    QMenu* options = m_menu->addMenu("&Options");
    m_chase = options->addAction("Controller &Chase");
    m_chase->setCheckable(true);
    m_chase->setStatusTip("After a change of the position, send the sounds and controllers in "
                          "force there before playing on");
    connect(m_chase, &QAction::toggled, this, [this](bool on) { m_control.SetChase(on); });
    QMenu* help = m_menu->addMenu("&Help");
    connect(help->addAction("&Contents"), &QAction::triggered, this,
            [] { platform::ui::requestHelp(1); });
    connect(help->addAction("&Player"), &QAction::triggered, this,
            [] { platform::ui::requestHelp(HelpContext); });
}

void TPlayer::SetChase(bool on) {
    m_chase->setChecked(on); // the tick passes it on
    m_control.SetChase(on);
}

void TPlayer::createControls() {
    m_client = new QWidget(this);
    const int top = m_menu->sizeHint().height();
    m_menu->setGeometry(0, 0, kWidth, top);
    m_client->setGeometry(0, top, kWidth, kHeight - top);
    QWidget* c = m_client;
    // The controls stand where the window's fixed 200 x 305 design puts them; a font a little
    // smaller than the desktop's keeps their captions inside it.
    QFont small = c->font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
    c->setFont(small);

    m_play = speedButton(c, 8, Glyph::Play, Glyph::Pause, true);
    m_play->setToolTip("Play / Pause");
    m_stop = speedButton(c, 48, Glyph::Stop, Glyph::Stop, false);
    m_stop->setToolTip("Stop / Rewind");
    m_rec = speedButton(c, 88, Glyph::Record, Glyph::Record, true);
    m_rec->setToolTip("Record");
    connect(m_play, &QToolButton::clicked, this, [this](bool down) {
        if (down)
            m_control.PlayPressed();
        else
            m_control.StopClicked();
    });
    connect(m_stop, &QToolButton::clicked, this, [this] { m_control.StopClicked(); });
    connect(m_rec, &QToolButton::clicked, this, [this](bool down) {
        if (down)
            m_control.RecordPressed();
        else
            m_control.StopClicked();
    });

    m_position = new ScrollLever(Qt::Horizontal, c);
    m_position->setGeometry(8, 48, 177, 16);
    m_position->setRange(0, PlayerControl::kPositionRange);
    m_position->setSingleStep(2);
    m_position->setPageStep(20);
    connect(m_position, &ScrollLever::UserScrolled, this,
            [this](int position) { m_control.ScrollPosition(position, false); });
    connect(m_position, &ScrollLever::ScrollEnded, this,
            [this] { m_control.ScrollPosition(m_position->value(), true); });

    auto* playTime = new QLabel("Play Time", c);
    playTime->move(8, 72);
    m_totalTime = new QLabel(c);
    m_totalTime->setGeometry(128, 72, 57, 14);
    m_totalTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* bars = new QLabel("Bars", c);
    bars->move(8, 88);

    auto* tempoGroup = new QGroupBox("Tempo", c);
    tempoGroup->setGeometry(8, 106, 177, 44);
    m_tempo = new QLineEdit(tempoGroup);
    m_tempo->setGeometry(6, 16, 46, 20);
    m_tempo->setReadOnly(true);
    m_tempo->setStyleSheet("background: palette(button);");
    auto* factorLabel = new QLabel("Factor (%)", tempoGroup);
    factorLabel->move(56, 19);
    m_tempoFactor = new QLineEdit("100.00", tempoGroup);
    m_tempoFactor->setGeometry(112, 16, 44, 20);
    m_tempoFactor->installEventFilter(this);
    // Enter takes the typed factor, Escape shows the one in force, when they are let go.
    platform::ui::onKeyUp(m_tempoFactor, [this](int key) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            applyTypedFactor();
        else if (key == Qt::Key_Escape)
            showFactor(true);
    });
    m_tempoSpin = new SpinButton(tempoGroup);
    m_tempoSpin->setGeometry(157, 16, 14, 20);
    connect(m_tempoSpin, &SpinButton::UpClick, this, [this] {
        m_control.StepTempoFactor(+1);
        showFactor();
    });
    connect(m_tempoSpin, &SpinButton::DownClick, this, [this] {
        m_control.StepTempoFactor(-1);
        showFactor();
    });

    auto* virtGroup = new QGroupBox("Virtual Play", c);
    virtGroup->setGeometry(8, 152, 177, 66);
    m_virtPlay = new QCheckBox("Activated", virtGroup);
    m_virtPlay->move(6, 16);
    connect(m_virtPlay, &QCheckBox::toggled, this,
            [this](bool on) { m_control.SetVirtualPlay(on); });
    auto* channelLabel = new QLabel("Channel", virtGroup);
    channelLabel->move(6, 42);
    m_channel = new QLineEdit("1", virtGroup);
    m_channel->setGeometry(56, 40, 28, 20);
    m_channel->installEventFilter(this);
    connect(m_channel, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        if (ok && n >= 1 && n <= 16)
            m_control.SetChannel(n - 1);
    });
    m_channelSpin = new SpinButton(virtGroup);
    m_channelSpin->setGeometry(85, 40, 14, 20);
    connect(m_channelSpin, &SpinButton::UpClick, this,
            [this] { SetChannel(std::min(15, m_control.Channel() + 1)); });
    connect(m_channelSpin, &SpinButton::DownClick, this,
            [this] { SetChannel(std::max(0, m_control.Channel() - 1)); });
    m_allChannels = new QCheckBox("All Channels", virtGroup);
    m_allChannels->move(90, 16);
    connect(m_allChannels, &QCheckBox::clicked, this, [this](bool on) {
        m_control.SetAllChannels(on);
        showChannel();
    });

    m_loop = new QCheckBox("Loop", c);
    m_loop->move(8, 222);
    connect(m_loop, &QCheckBox::clicked, this, [this](bool on) { m_control.SetLoopBox(on); });

    m_status = new QLabel(c);
    m_status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_status->setGeometry(0, c->height() - 19, kWidth, 19);
}

void TPlayer::SetCaptionPrefix(const QString& prefix) {
    m_prefix = prefix;
    refreshCaptions();
}

void TPlayer::refreshCaptions() {
    const TSMF* smf = m_control.SMF();
    const QString name = smf ? qs(smf->FileName()) : QString();
    // The window is narrow: its title is cut, the hint shows the file's name in full.
    setToolTip(smf ? name : QString());
    if (smf && !name.isEmpty()) {
        setWindowTitle(m_prefix + "Player - " + name);
        if (SMFInfo)
            SMFInfo->setWindowTitle(m_prefix + "File Info - " + name);
    } else {
        setWindowTitle(m_prefix + "Player");
        if (SMFInfo)
            SMFInfo->SetCaptionPrefix(m_prefix);
    }
}

bool TPlayer::Load(const std::string& path) {
    const bool loaded = m_control.Load(path);
    // A close asked for while the file loaded happens now that the load is over.
    if (m_closeAfterLoad && !m_control.Loading()) {
        m_closeAfterLoad = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
    return loaded;
}

void TPlayer::AddToHistory(const std::string& path) {
    m_recent.AddToHistory(path);
    refreshRecentItems();
}

void TPlayer::refreshRecentItems() {
    for (int entry = 1; entry <= player::RecentFiles::kEntries; ++entry) {
        QAction* item = m_recentItems[std::size_t(entry - 1)];
        item->setText(qs(m_recent.Caption(entry)));
        item->setStatusTip(qs(m_recent.Path(entry)));
        item->setVisible(m_recent.Visible(entry));
    }
    m_recentSeparator->setVisible(m_recent.Visible(1));
}

void TPlayer::SetChannel(int channel) {
    m_control.SetChannel(channel);
    showChannel();
}

void TPlayer::showChannel() {
    m_channel->setText(QString::number(m_control.Channel() + 1));
}

void TPlayer::FillInfo() {
    if (!SMFInfo)
        return;
    try {
        SMFInfo->FillInfo(m_control.SMF());
    } catch (const std::exception& e) {
        ShowStatus(e.what());
    }
}

// After a load and a kept recording the information follows the file while it shows.
void TPlayer::RecordingMerged() {
    if (SMFInfo && SMFInfo->isVisible())
        FillInfo();
}

bool TPlayer::InfoShown() {
    if (isVisible() && !isMinimized() && SMFInfo)
        m_showInfo = SMFInfo->isVisible();
    return m_showInfo;
}

std::string TPlayer::RecoverTake(const std::string& fallbackFolder) {
    namespace fs = std::filesystem;
    const TSMF* smf = m_control.SMF();
    if (!smf)
        return {};
    std::string stem = fs::path(m_proposedFile).stem().string();
    if (stem.empty())
        stem = "recording";
    const std::string stamp =
        QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString();
    const std::string name = stem + ".recovered-" + stamp + ".mid";
    std::error_code error;
    const bool besideFile = !m_initialDir.empty() && fs::is_directory(m_initialDir, error) &&
                            ::access(m_initialDir.c_str(), W_OK) == 0;
    const fs::path folder = besideFile ? fs::path(m_initialDir) : fs::path(fallbackFolder);
    const std::string path = (folder / name).string();
    if (!m_control.RecoverTake(path))
        return {};
    m_recoveredTake = path;
    return path;
}

void TPlayer::followFile(const std::string& path) {
    m_initialDir = std::filesystem::path(path).parent_path().string();
    m_proposedFile = fileNameOf(path);
}

void TPlayer::Open1Click() {
    platform::ui::FileDialogRequest request;
    request.kind = platform::ui::FileDialogKind::Open;
    request.title = "Open Midi-File";
    request.directory = m_initialDir;
    request.fileName = m_proposedFile;
    request.filter = kFilter;
    request.defaultSuffix = "mid";
    if (auto path = platform::ui::fileDialog(request))
        Load(*path);
}

void TPlayer::SaveAs1Click() {
    TSMF* smf = m_control.SMF();
    if (!smf)
        return;
    platform::ui::FileDialogRequest request;
    request.kind = platform::ui::FileDialogKind::Save;
    request.directory = m_initialDir;
    request.fileName = smf->FileName();
    request.filter = kFilter;
    request.defaultSuffix = "mid";
    auto path = platform::ui::fileDialog(request);
    if (!path)
        return;
    try {
        m_control.SaveAs(*path);
        AddToHistory(*path);
        followFile(*path);
    } catch (const std::exception& e) {
        ShowStatus(e.what());
    }
}

void TPlayer::showTexts(std::int32_t ms, std::int32_t ticks) {
    const TSMF* smf = m_control.SMF();
    m_playText = qs(player::PlayedTimeText(ms));
    m_barText = qs(player::BarPositionText(ticks, smf ? smf->Division() : 1));
    update();
}

void TPlayer::ShowPosition(std::int32_t ms, std::int32_t ticks) {
    showTexts(ms, ticks);
    if (TSMF* smf = m_control.SMF())
        m_position->setValue(player::PositionBarValue(ticks, smf->GetLengthTicks()));
}

void TPlayer::ShowTempo(double beatsPerMinute) {
    m_tempo->setText(qs(player::TempoText(beatsPerMinute)));
    if (TSMF* smf = m_control.SMF())
        m_totalTime->setText(qs(player::TotalTimeText(smf->LengthMsScaled())));
}

void TPlayer::ShowPreview(std::int32_t ms, std::int32_t ticks, double beatsPerMinute) {
    showTexts(ms, ticks);
    m_tempo->setText(qs(player::TempoText(beatsPerMinute)));
}

void TPlayer::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter p(this);
    const QPoint origin = m_client->pos();
    p.setPen(palette().color(QPalette::WindowText));
    const QRect time(origin + QPoint(58, 72), origin + QPoint(113, 85));
    const QRect bar(origin + QPoint(42, 88), origin + QPoint(113, 101));
    p.fillRect(time, palette().button());
    p.fillRect(bar, palette().button());
    p.drawText(time, Qt::AlignRight | Qt::AlignVCenter, m_playText.trimmed());
    p.drawText(bar, Qt::AlignRight | Qt::AlignVCenter, m_barText.trimmed());
}

// Every button up and off, the texts empty: the window as without a file.
void TPlayer::ResetDisplay() {
    m_play->setChecked(false);
    m_rec->setChecked(false);
    m_play->setEnabled(false);
    m_stop->setEnabled(false);
    m_rec->setEnabled(false);
    m_position->setEnabled(false);
    m_position->setValue(0);
    m_saveAs->setEnabled(false);
    m_setInit->setEnabled(false);
    m_scrolling->setEnabled(false);
    m_tempo->clear();
    m_status->clear();
    m_totalTime->clear();
    setWindowTitle(m_prefix + "Player");
    setToolTip(QString());
    m_playText.clear();
    m_barText.clear();
    if (SMFInfo)
        SMFInfo->FillInfo(nullptr);
    update();
}

void TPlayer::FileNameChanged(const std::string&) {
    refreshCaptions();
}

void TPlayer::FileLoaded(const std::string& path) {
    m_position->setEnabled(true);
    AddToHistory(path);
    followFile(path);
    m_saveAs->setEnabled(true);
    m_rec->setEnabled(true);
    m_setInit->setEnabled(true);
    m_scrolling->setEnabled(true);
    m_play->setEnabled(true);
    m_stop->setEnabled(true);
    m_rec->setChecked(false);
    m_play->setChecked(false);
    refreshCaptions();
    if (SMFInfo && SMFInfo->isVisible())
        FillInfo();
}

void TPlayer::PlayStarted(bool recording) {
    if (recording)
        m_play->setEnabled(false);
    else
        m_rec->setEnabled(false);
    m_setInit->setEnabled(false);
    m_scrolling->setEnabled(false);
}

void TPlayer::PlayStopped() {
    m_rec->setEnabled(true);
    m_rec->setChecked(false);
    m_setInit->setEnabled(true);
    m_scrolling->setEnabled(true);
    if (m_stop->isEnabled())
        m_play->setEnabled(true);
    m_play->setChecked(false);
}

void TPlayer::ShowStatus(const std::string& text) {
    m_status->setText(qs(text));
    m_status->repaint();
}

void TPlayer::ShowError(const std::string& text) {
    platform::ui::messageBox(text, platform::ui::Icon::Error, platform::ui::Ok);
}

void TPlayer::Busy(bool on) {
    if (on)
        m_hourglass.emplace();
    else
        m_hourglass.reset();
}

bool TPlayer::AskKeepRecording() {
    return platform::ui::messageBox("Do you want to keep the recording ?",
                                    platform::ui::Icon::Question,
                                    platform::ui::YesNo) == platform::ui::Answer::Yes;
}

void TPlayer::OfferToSave(const std::string& fileName) {
    if (platform::ui::messageBox("Do you want to save the changes to " + fileName + " ?",
                                 platform::ui::Icon::Question,
                                 platform::ui::YesNo) == platform::ui::Answer::Yes)
        SaveAs1Click();
}

void TPlayer::ClearIncomingNotes() {
    if (MidiKeyb)
        MidiKeyb->Keyboard1().ClearIncoming();
}

void TPlayer::MarkIncoming(BYTE key, BYTE velocity) {
    if (MidiKeyb) {
        MidiKeyb->Keyboard1().MarkIncoming(key, velocity);
        // Also as the player's own, for the keyboard's colours of where notes come from.
        MidiKeyb->Keyboard1().ShowNote(TNoteSource::Player, key, velocity > 0);
    }
}

void TPlayer::MovePitchLever(int value) {
    if (MidiKeyb)
        MidiKeyb->SPitch().setValue(value);
}

void TPlayer::MoveModulationLever(int value) {
    if (MidiKeyb)
        MidiKeyb->SMW().setValue(value);
}

void TPlayer::MoveFootLever(int value) {
    if (MidiKeyb)
        MidiKeyb->SBFC().setValue(value);
}

void TPlayer::showFactor(bool whole) {
    const double factor = m_control.TempoFactor();
    m_tempoFactor->setText(whole ? QString::number(std::lround(factor))
                                 : QString::number(factor, 'f', 2));
}

void TPlayer::applyTypedFactor() {
    m_control.SetTempoFactorText(m_tempoFactor->text().toStdString());
    showFactor();
}

bool TPlayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tempoFactor) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_control.SetTempoFactor(100);
            showFactor();
            return true;
        }
        if (event->type() == QEvent::FocusOut)
            applyTypedFactor();
    } else if (watched == m_channel) {
        // Escape and Enter show the channel in force, so that a refused entry does not stay on
        // display; so does leaving the field.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                showChannel();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            showChannel();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TPlayer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_control.SMF())
        ResetDisplay();
    if (m_showInfo && SMFInfo)
        SMFInfo->show();
}

void TPlayer::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !SMFInfo)
        return;
    // The file information window goes down and comes back with the player.
    if (isMinimized()) {
        m_infoBeforeMinimize = SMFInfo->isVisible();
        SMFInfo->hide();
    } else if (m_infoBeforeMinimize) {
        SMFInfo->show();
        m_infoBeforeMinimize = false;
    }
}

void TPlayer::closeEvent(QCloseEvent* event) {
    // The load works on the file (its boxes and positioning let events run): the window
    // closes once it is over.
    if (m_control.Loading()) {
        m_closeAfterLoad = true;
        event->ignore();
        return;
    }
    m_control.Close();
    if (SMFInfo) {
        m_showInfo = SMFInfo->isVisible();
        SMFInfo->hide();
    }
    refreshCaptions();
    event->accept();
}
