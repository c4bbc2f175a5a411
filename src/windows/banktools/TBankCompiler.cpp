#include "windows/banktools/TBankCompiler.h"

#include "controls/TMidiKeyb.h"
#include "core/Core.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/files/SysExFiles.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "smf/TSMF.h"
#include "windows/ProgramObjects.h"
#include "windows/banktools/TGiveName.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <stdexcept>

namespace banktools {

namespace {

void startListDrag(QAbstractItemView& view, Qt::DropActions actions) {
    if (!view.selectionModel() || !view.selectionModel()->hasSelection())
        return;
    auto* drag = new QDrag(&view);
    auto* data = new QMimeData;
    data->setData(ListDragFormat, view.objectName().toUtf8());
    drag->setMimeData(data);
    drag->exec(actions, Qt::CopyAction);
}

bool acceptedSource(const QMimeData* data) {
    if (!data || !data->hasFormat(ListDragFormat))
        return false;
    const QString source = QString::fromUtf8(data->data(ListDragFormat));
    return source == "Contents" || source == "FileList" || source == "NewBank";
}

} // namespace

CompilerList::CompilerList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
}

void CompilerList::startDrag(Qt::DropActions actions) {
    startListDrag(*this, actions);
}

void CompilerList::dragEnterEvent(QDragEnterEvent* event) {
    if ((onDrop && acceptedSource(event->mimeData())) ||
        (onPerformancesDrop && event->mimeData() &&
         event->mimeData()->hasFormat(PerformanceDragFormat)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CompilerList::dragMoveEvent(QDragMoveEvent* event) {
    if ((onDrop && acceptedSource(event->mimeData())) ||
        (onPerformancesDrop && event->mimeData() &&
         event->mimeData()->hasFormat(PerformanceDragFormat)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CompilerList::dropEvent(QDropEvent* event) {
    if (onPerformancesDrop && event->mimeData() &&
        event->mimeData()->hasFormat(PerformanceDragFormat)) {
        event->acceptProposedAction();
        onPerformancesDrop(event->mimeData()->data(PerformanceDragFormat),
                           event->position().toPoint());
        return;
    }
    if (!onDrop || !acceptedSource(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    onDrop(QString::fromUtf8(event->mimeData()->data(ListDragFormat)), event->position().toPoint());
}

CompilerFileList::CompilerFileList(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

void CompilerFileList::startDrag(Qt::DropActions actions) {
    startListDrag(*this, actions);
}

} // namespace banktools

namespace {

constexpr int HelpBankCompiler = 300;
constexpr int HelpContents = 1;
constexpr int DesignWidth = 780;
constexpr int DesignHeight = 430;
constexpr int BottomRowHeight = 24;
constexpr int StateHeight = 22;
// The rename box: a new-bank entry takes the editor's name length (with room to spare, as the
// bank compiler always had); a file name the file system's limit.
constexpr int PerformanceNameLength = 10;
constexpr int FileNameLength = 255;

// Performances read out of files: the core's SysEx files (kind 4: the bank compiler).
namespace files {

std::unique_ptr<TSMF> open(const std::string& path) {
    std::unique_ptr<TSMF> smf = core::Core::current().OpenSmfFile(cs1x::FileKindBankCompiler, path);
    if (!smf)
        throw std::runtime_error("Error loading " + path + ".");
    return smf;
}

cs1x::FileItemLines list(TSMF& smf) {
    cs1x::FileItemLines lines;
    core::Core::current().ListFileItems(smf, cs1x::FileKindBankCompiler, lines);
    return lines;
}

std::span<const BYTE> locate(PTrackEvent common, int kind) {
    return cs1x::GetAdrSMF(common, kind);
}

// Block `kind` of a performance into its image of `target`.
void copy(PTrackEvent common, int kind, cs1x::TPerformanceImage& target) {
    cs1x::CopyBlockFromSMF(common, kind, cs1x::BlockImage(target, kind));
}

} // namespace files

// A plain name for a file or folder: no path separator and no "..", so that renaming or
// creating stays inside the directory shown.
// A file's last extension with its dot ("live.take2.syx" gives ".syx"); empty for none. A name
// that only begins with a dot (".hidden") has none.
QString fileSuffix(const QString& fileName) {
    const int dot = fileName.lastIndexOf('.');
    return dot > 0 ? fileName.mid(dot) : QString();
}

bool plainName(const QString& name) {
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && !name.contains("..");
}

QString lastComponent(const QString& directory) {
    const QString name = QFileInfo(directory).fileName();
    return name.isEmpty() ? directory : name;
}

// The places a user picks a drive from: home, the root and mounted removable media.
std::vector<std::pair<QString, QString>> drivePlaces() {
    std::vector<std::pair<QString, QString>> places{
        {"Home (" + QDir::homePath() + ")", QDir::homePath()}, {"Root (/)", "/"}};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (root.startsWith("/media/") || root.startsWith("/run/media/") ||
            root.startsWith("/mnt/"))
            places.emplace_back(volume.displayName() + " (" + root + ")", root);
    }
    return places;
}

} // namespace

TBankCompiler::TBankCompiler(QWidget* parent)
    : QWidget(parent), m_bank(std::make_unique<banktools::NewBank>()) {
    setWindowTitle("CS1x Bank Compiler");
    setObjectName("BankCompiler");
    platform::ui::setHelpTopic(this, HelpBankCompiler);
    createMenus();
    createPopups();
    createControls();
    // FormCreate: the layout measures, the options (the settings may change them), the hints.
    Gap = 8;
    TopMargin = MainMenu->sizeHint().height() + LDirectories->sizeHint().height() + 6;
    ShowMouseKeybWhenListen = true;
    LoadPFMfromCP = true;
    if (core::Core* c = core::Core::find())
        connect(c, &core::Core::toolOptionsChanged, this, [this](const core::ToolOptions& tools) {
            ShowMouseKeybWhenListen = tools.ShowMouseKeybWhenListen;
            LoadPFMfromCP = tools.LoadPFMfromCP;
        });
    FileList->setToolTip(
        "Drag file(s) to Newbank to add all contents.\nRight mouse click for menu.");
    Contents->setToolTip(
        "Drag the selected PFMs to New Bank in order to add them.\nRight Click for menu");
    NewBank->setToolTip(
        "To change the position, drag a coherent selection\nto the new place. Right click for "
        "menu.");
    BUp->setToolTip("Move Selection up");
    BDown->setToolTip("Move Selection down");
    for (QPushButton* listen : {BListen1, BListen2})
        listen->setToolTip("When you have selected one PFM, copy it in\nthe Current PFM by "
                           "clicking here.");
    // The client area stays at least 300 x 200.
    setMinimumSize(300, 200);
    resize(DesignWidth, DesignHeight);
    SetDirectory(QDir::homePath());
}

TBankCompiler::~TBankCompiler() = default;

void TBankCompiler::createMenus() {
    MainMenu = new QMenuBar(this);
    File1 = MainMenu->addMenu("&File");
    Saveas1 = File1->addAction("&Save as", this, handled([this] { Saveas1Click(); }));
    // The desktop's standard key for a save that always asks for the file, in the whole window.
    Saveas1->setShortcut(QKeySequence("Ctrl+Shift+S"));
    addAction(Saveas1);
    Close1 = File1->addAction("&Close and Take into Control Panel", this,
                              handled([this] { Close1Click(); }));
    Cancel1 = File1->addAction("C&ancel", this, handled([this] { Cancel1Click(); }));
    Bank1 = MainMenu->addMenu("&Bank");
    Clear1 = Bank1->addAction("&Clear", this, handled([this] { Clear1Click(); }));
    SortCategory1 =
        Bank1->addAction("&Sort Category", this, handled([this] { SortCategory1Click(); }));
    SortName1 = Bank1->addAction("Sort &Name", this, handled([this] { SortName1Click(); }));
    TakefromControlPanel1 = Bank1->addAction("&Take from Control Panel", this,
                                             [this] { TakefromControlPanel1Click(); });
    AddCurrentPFM1 =
        Bank1->addAction("Add Current PFM", this, handled([this] { AddCurrentPFM1Click(); }));
    Directories1 = MainMenu->addMenu("&Directories");
    Add1 = Directories1->addAction("&Add", this, handled([this] { Add1Click(); }));
    DirSeparator = Directories1->addSeparator();
    DeleteMenu = new QMenu("&Delete", Directories1);
    Delete1 = Directories1->addMenu(DeleteMenu);
    DirSeparator->setVisible(false);
    Delete1->setVisible(false);
    Help1 = MainMenu->addMenu("&Help");
    Contents1 =
        Help1->addAction("&Contents", this, [] { platform::ui::requestHelp(HelpContents); });
    BankCompiler1 = Help1->addAction("&Bank Compiler", this,
                                     [] { platform::ui::requestHelp(HelpBankCompiler); });
}

void TBankCompiler::createPopups() {
    DirPopUp = new QMenu(this);
    DirAddToDirectories =
        DirPopUp->addAction("Add To Directories", this, handled([this] { Add1Click(); }));
    DirNewFolder = DirPopUp->addAction("New Folder", this, handled([this] { NewFolderClick(); }));

    FilePopUp = new QMenu(this);
    FileAddToNewBank =
        FilePopUp->addAction("Add to New Bank", this, handled([this] { FileAddToNewBankClick(); }));
    FileTakeAsNewBank = FilePopUp->addAction("Take as New Bank", this,
                                             handled([this] { FileTakeAsNewBankClick(); }));
    FileRename = FilePopUp->addAction("Rename", this, handled([this] { FileRenameClick(); }));
    FileDelete = FilePopUp->addAction("Delete", this, handled([this] { FileDeleteClick(); }));

    ContentsPopUp = new QMenu(this);
    ContentsListen = ContentsPopUp->addAction("Listen", this, handled([this] { BListen1Click(); }));
    ContentsAddToNewBank = ContentsPopUp->addAction(
        "Add to New Bank", this, handled([this] { ContentsAddToNewBankClick(); }));

    NewBankPopup = new QMenu(this);
    NewBankListen = NewBankPopup->addAction("Listen", this, handled([this] { BListen2Click(); }));
    NewBankDelete =
        NewBankPopup->addAction("Delete", this, handled([this] { NewBankDeleteClick(); }));
    NewBankRename =
        NewBankPopup->addAction("Rename", this, handled([this] { NewBankRenameClick(); }));
    NewBankClear = NewBankPopup->addAction("Clear", this, handled([this] { NewBankClearClick(); }));
    NewBankSortCategory =
        NewBankPopup->addAction("Sort Category", this, handled([this] { SortCategory1Click(); }));
    NewBankSortName =
        NewBankPopup->addAction("Sort Name", this, handled([this] { SortName1Click(); }));
    NewBankSaveAs = NewBankPopup->addAction("Save as", this, handled([this] { Saveas1Click(); }));
    NewBankAddCurrentPFM = NewBankPopup->addAction("Add Current PFM", this,
                                                   handled([this] { AddCurrentPFM1Click(); }));
}

void TBankCompiler::createControls() {
    auto label = [this](const char* text, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    LDirectories = label("Directories", "LDirectories");
    LFiles = label("Files", "LFiles");
    LContents = label("Contents", "LContents");
    LNewBank = label("New Bank", "LNewBank");

    m_dirModel = new QFileSystemModel(this);
    m_dirModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_dirModel->setRootPath("/");
    DirList = new QTreeView(this);
    DirList->setObjectName("DirList");
    DirList->setModel(m_dirModel);
    for (int column = 1; column < m_dirModel->columnCount(); ++column)
        DirList->hideColumn(column);
    DirList->header()->hide();
    DirList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The press has made the folder under the pointer the tree's current one: it becomes the
    // directory shown, so that the menu acts on the folder the user sees chosen.
    connect(DirList, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        run([this, at] {
            const QModelIndex folder = DirList->indexAt(at);
            if (folder.isValid() && m_dirModel->filePath(folder) != m_directory)
                DirListChange(folder);
            DirPopUp->popup(DirList->viewport()->mapToGlobal(at));
        });
    });
    connect(DirList, &QTreeView::clicked, this, &TBankCompiler::DirListChange);
    connect(DirList, &QTreeView::activated, this, &TBankCompiler::DirListChange);

    CBDrive = new QComboBox(this);
    CBDrive->setObjectName("CBDrive");
    for (const auto& [caption, place] : drivePlaces())
        CBDrive->addItem(caption, place);
    connect(CBDrive, &QComboBox::activated, this, &TBankCompiler::CBDriveChange);

    m_fileModel = new QFileSystemModel(this);
    m_fileModel->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    m_fileModel->setNameFilterDisables(false);
    m_fileModel->setReadOnly(true);
    FileList = new banktools::CompilerFileList(this);
    FileList->setObjectName("FileList");
    FileList->setModel(m_fileModel);
    FileList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FileList, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        FilePopUpPopup();
        FilePopUp->popup(FileList->viewport()->mapToGlobal(at));
    });
    connect(FileList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { FileListClick(); });

    FilterCB = new QComboBox(this);
    FilterCB->setObjectName("FilterCB");
    FilterCB->addItem("Midi & Sys-Ex", "*.mid;*.syx");
    FilterCB->addItem("All files (*.*)", "*.*");
    connect(FilterCB, &QComboBox::activated, this, &TBankCompiler::FilterCBChange);
    FilterCBChange(0);

    Contents = new banktools::CompilerList(this);
    Contents->setObjectName("Contents");
    Contents->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Contents, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        ContentsPopUpPopup();
        ContentsPopUp->popup(Contents->viewport()->mapToGlobal(at));
    });
    connect(Contents, &QListWidget::itemDoubleClicked, this, handled([this] { BListen1Click(); }));

    NewBank = new banktools::CompilerList(this);
    NewBank->setObjectName("NewBank");
    NewBank->setAcceptDrops(true);
    NewBank->viewport()->setAcceptDrops(true);
    NewBank->setDropIndicatorShown(true);
    NewBank->onDrop = [this](const QString& source, QPoint at) {
        run([&] { NewBankDragDrop(source, at); });
    };
    NewBank->onPerformancesDrop = [this](const QByteArray& performances, QPoint at) {
        run([&] {
            NewBankPerformancesDrop({reinterpret_cast<const BYTE*>(performances.constData()),
                                     static_cast<std::size_t>(performances.size())},
                                    at);
        });
    };
    NewBank->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(NewBank, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        NewBankPopupPopup();
        NewBankPopup->popup(NewBank->viewport()->mapToGlobal(at));
    });
    connect(NewBank, &QListWidget::itemDoubleClicked, this, handled([this] {
                if (!EFloating->isVisible())
                    BListen2Click();
            }));

    BUp = new QToolButton(this);
    BUp->setObjectName("BUp");
    BUp->setArrowType(Qt::UpArrow);
    BUp->setFixedSize(26, 26);
    connect(BUp, &QToolButton::clicked, this, handled([this] { BUpClick(); }));
    BDown = new QToolButton(this);
    BDown->setObjectName("BDown");
    BDown->setArrowType(Qt::DownArrow);
    BDown->setFixedSize(26, 26);
    connect(BDown, &QToolButton::clicked, this, handled([this] { BDownClick(); }));

    BListen1 = new QPushButton("Listen", this);
    BListen1->setObjectName("BListen1");
    connect(BListen1, &QPushButton::clicked, this, handled([this] { BListen1Click(); }));
    BListen2 = new QPushButton("Listen", this);
    BListen2->setObjectName("BListen2");
    connect(BListen2, &QPushButton::clicked, this, handled([this] { BListen2Click(); }));

    EFloating = new QLineEdit(this);
    EFloating->setObjectName("EFloating");
    EFloating->setFrame(false);
    EFloating->setMaxLength(PerformanceNameLength);
    EFloating->hide();
    EFloating->installEventFilter(this);
    connect(EFloating, &QLineEdit::returnPressed, this, handled([this] { FinishRename(); }));

    PState = new QFrame(this);
    PState->setObjectName("PState");
    PState->setFrameShape(QFrame::Panel);
    PState->setFrameShadow(QFrame::Sunken);
    LState = new QLabel(PState);
    LState->setObjectName("LState");

    for (QObject* watched : std::initializer_list<QObject*>{
             NewBank, BUp, BDown, Contents, FileList, NewBank->viewport(), FileList->viewport()})
        watched->installEventFilter(this);
    NewBank->setMouseTracking(true);
    FileList->setMouseTracking(true);
}

std::function<void()> TBankCompiler::handled(std::function<void()> handler) {
    return [this, handler = std::move(handler)] { run(handler); };
}

void TBankCompiler::run(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& e) {
        try {
            platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
        } catch (...) {
        }
    } catch (...) {
    }
}

// --- The new bank's list ---

void TBankCompiler::takeSelection() {
    const int n = std::min(NewBank->count(), m_bank->Count());
    for (int i = 0; i < n; ++i)
        m_bank->SetSelected(i, NewBank->item(i)->isSelected());
}

void TBankCompiler::showBank() {
    NewBank->setUpdatesEnabled(false);
    {
        QSignalBlocker quiet(NewBank);
        while (NewBank->count() > m_bank->Count())
            delete NewBank->takeItem(NewBank->count() - 1);
        while (NewBank->count() < m_bank->Count())
            NewBank->addItem(QString());
        for (int i = 0; i < m_bank->Count(); ++i) {
            QListWidgetItem* item = NewBank->item(i);
            const auto& entry = m_bank->Entry(i);
            item->setText(QString::fromLatin1(entry.text.c_str()));
            item->setSelected(entry.selected);
        }
    }
    NewBank->setUpdatesEnabled(true);
    showState(m_bank->State);
}

void TBankCompiler::showState(const std::string& text) {
    LState->setText(QString::fromLatin1(text.c_str()));
    LState->repaint();
}

void TBankCompiler::change(const std::function<void()>& rule) {
    takeSelection();
    try {
        rule();
    } catch (const std::exception& e) {
        showBank();
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
        return;
    }
    showBank();
}

int TBankCompiler::dropRow(QPoint position) const {
    const QModelIndex index = NewBank->indexAt(position);
    return index.isValid() ? index.row() : NewBank->count();
}

std::vector<PTrackEvent> TBankCompiler::selectedContents() const {
    std::vector<PTrackEvent> lines;
    for (int row = 0; row < Contents->count(); ++row)
        if (QListWidgetItem* item = Contents->item(row); item->isSelected())
            lines.push_back(reinterpret_cast<PTrackEvent>(item->data(Qt::UserRole).toULongLong()));
    return lines;
}

std::vector<QString> TBankCompiler::selectedFiles() const {
    std::vector<QString> names;
    if (!FileList->selectionModel())
        return names;
    QModelIndexList rows;
    for (const QModelIndex& index : FileList->selectionModel()->selectedIndexes())
        if (index.column() == FileList->modelColumn())
            rows.push_back(index);
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows)
        names.push_back(m_fileModel->fileName(index));
    return names;
}

QString TBankCompiler::filePath(const QString& name) const {
    return QDir(m_directory).filePath(name);
}

// --- Inserting ---

void TBankCompiler::NewBankPerformancesDrop(std::span<const BYTE> performances, QPoint position) {
    const std::vector<cs1x::PerformanceBlocks> dropped =
        banktools::DraggedPerformances(performances);
    if (dropped.empty())
        return;
    const int row = dropRow(position);
    change([&] { m_bank->InsertPerformances(dropped, row, true); });
}

void TBankCompiler::NewBankDragDrop(const QString& source, QPoint position) {
    const int row = dropRow(position);
    if (source == "Contents") {
        const std::vector<PTrackEvent> lines = selectedContents();
        change([&] { m_bank->InsertFromList(lines, row, true, files::locate); });
    } else if (source == "FileList") {
        const std::vector<QString> names = selectedFiles();
        takeSelection();
        m_bank->BeginChange();
        int j = std::clamp(row, 0, m_bank->Count());
        for (const QString& name : names) {
            AddFileContents(filePath(name).toStdString(), j, false);
            j = m_bank->PastMarked(row);
        }
        m_bank->Renumber(row, m_bank->Count() - 1, false);
        showBank();
    } else if (source == "NewBank") {
        takeSelection();
        const int first = m_bank->FirstSelected();
        if (first >= 0)
            change([&] { m_bank->MoveSelection(row - first); });
    }
}

void TBankCompiler::AddFileContents(const std::string& path, int position, bool wrap) {
    m_bank->State.clear();
    showState({});
    if (!QFileInfo(QString::fromStdString(path)).isFile()) {
        m_bank->State = "File " + path + " does not exist.";
        showState(m_bank->State);
        return;
    }
    if (m_bank->Full()) {
        m_bank->State = "Could not insert: Bank is full";
        showState(m_bank->State);
        return;
    }
    position = std::clamp(position, 0, m_bank->Count());
    std::vector<PTrackEvent> lines;
    std::unique_ptr<TSMF> smf;
    try {
        platform::ui::HourglassCursor busy;
        smf = files::open(path);
        for (const cs1x::FileItemLine& line : files::list(*smf))
            lines.push_back(line.event);
    } catch (const std::exception& e) {
        m_bank->State = e.what();
        showState(m_bank->State);
        return;
    }
    try {
        m_bank->InsertFromList(lines, position, wrap, files::locate);
    } catch (const std::exception& e) {
        m_bank->State = e.what();
    }
    if (wrap)
        showBank();
    else
        showState(m_bank->State);
}

void TBankCompiler::ContentsAddToNewBankClick() {
    const std::vector<PTrackEvent> lines = selectedContents();
    change([&] { m_bank->InsertFromList(lines, m_bank->Count(), true, files::locate); });
}

void TBankCompiler::FileAddToNewBankClick() {
    const std::vector<QString> names = selectedFiles();
    if (names.empty())
        return;
    takeSelection();
    m_bank->BeginChange();
    for (const QString& name : names)
        AddFileContents(filePath(name).toStdString(), m_bank->Count(), false);
    m_bank->RenumberAll(false);
    showBank();
}

void TBankCompiler::FileTakeAsNewBankClick() {
    Clear1Click();
    FileAddToNewBankClick();
}

void TBankCompiler::TakefromControlPanel1Click() {
    cs1x::TBank* bank = userBank();
    if (!bank)
        return;
    change([&] { m_bank->TakeFromBank(*bank); });
}

void TBankCompiler::AddCurrentPFM1Click() {
    change([&] { m_bank->AddCurrent(core::Core::current().EditBuffer()); });
}

// --- Moving, deleting, sorting ---

void TBankCompiler::BUpClick() {
    change([&] { m_bank->MoveSelection(-1); });
}

void TBankCompiler::BDownClick() {
    change([&] { m_bank->MoveSelection(+1); });
}

void TBankCompiler::NewBankDeleteClick(bool ask) {
    takeSelection();
    if (m_bank->SelectedCount() == 0)
        return;
    if (ask && platform::ui::messageBox("Are you sure to delete the selected items ?",
                                        platform::ui::Icon::Question,
                                        platform::ui::YesNo) != platform::ui::Answer::Yes)
        return;
    try {
        m_bank->DeleteSelected();
    } catch (const std::exception& e) {
        showBank();
        platform::ui::messageBox(std::string("Error deleting items.") + "\r\n" + e.what(),
                                 platform::ui::Icon::Error, platform::ui::Ok);
        close();
        return;
    }
    showBank();
}

void TBankCompiler::Clear1Click() {
    NewBank->selectAll();
    NewBankDeleteClick(false);
}

void TBankCompiler::NewBankClearClick() {
    if (platform::ui::messageBox("Are you sure to clear the New Bank ?",
                                 platform::ui::Icon::Question,
                                 platform::ui::YesNo) != platform::ui::Answer::Yes)
        return;
    Clear1Click();
}

void TBankCompiler::SortCategory1Click() {
    change([&] { m_bank->SortCategory(); });
}

void TBankCompiler::SortName1Click() {
    change([&] { m_bank->SortName(); });
}

// --- Audition ---

void TBankCompiler::listenTo(PTrackEvent common) {
    showState({});
    try {
        core::Core& c = core::Core::current();
        for (int kind = 1; kind <= cs1x::BlockKinds; ++kind)
            files::copy(common, kind, c.EditBuffer());
        refreshControlPanel();
        c.SendCurrent();
        if (ShowMouseKeybWhenListen && MidiKeyb)
            MidiKeyb->show();
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
}

void TBankCompiler::BListen1Click() {
    const std::vector<PTrackEvent> lines = selectedContents();
    if (lines.empty() || !lines.front()) {
        showState("You have not selected one Performance.");
        return;
    }
    listenTo(lines.front());
}

void TBankCompiler::BListen2Click() {
    takeSelection();
    if (m_bank->SelectedCount() != 1) {
        showState("You have not selected one Performance.");
        return;
    }
    listenTo(m_bank->Entry(m_bank->FirstSelected()).event);
}

// --- Showing a file's contents ---

void TBankCompiler::clearContents() {
    ShownFile.clear();
    Contents->clear();
}

void TBankCompiler::FileListClick() {
    const std::vector<QString> names = selectedFiles();
    if (names.size() != 1) {
        clearContents();
        return;
    }
    const std::string path = filePath(names.front()).toStdString();
    if (path == ShownFile)
        return;
    ShownFile = path;
    if (QFileInfo(filePath(names.front())).isFile())
        listContents(path);
}

void TBankCompiler::listContents(const std::string& path) {
    ContentsSMF.reset();
    Contents->clear();
    showState({});
    try {
        platform::ui::HourglassCursor busy;
        ContentsSMF = files::open(path);
        for (const auto& [text, event] : files::list(*ContentsSMF)) {
            auto* item = new QListWidgetItem(QString::fromLatin1(text.c_str()), Contents);
            item->setData(Qt::UserRole,
                          QVariant::fromValue<qulonglong>(reinterpret_cast<std::uintptr_t>(event)));
        }
    } catch (const std::exception& e) {
        Contents->clear();
        showState(e.what());
    }
}

void TBankCompiler::SelectFiles(const QStringList& names) {
    QItemSelectionModel* selection = FileList->selectionModel();
    QItemSelection rows;
    for (const QString& name : names) {
        const QModelIndex index = m_fileModel->index(filePath(name));
        if (index.isValid())
            rows.select(index, index);
    }
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
    if (!names.isEmpty())
        selection->setCurrentIndex(m_fileModel->index(filePath(names.back())),
                                   QItemSelectionModel::NoUpdate);
}

QStringList TBankCompiler::FileNames() const {
    QStringList names;
    const QModelIndex root = FileList->rootIndex();
    for (int row = 0; row < m_fileModel->rowCount(root); ++row)
        names << m_fileModel->fileName(m_fileModel->index(row, 0, root));
    names.sort(Qt::CaseInsensitive);
    return names;
}

// --- Directories ---

void TBankCompiler::SetDirectory(const QString& directory) {
    const QString path = QDir(directory).absolutePath();
    if (!QFileInfo(path).isDir())
        return;
    m_directory = path;
    const QModelIndex index = m_dirModel->index(path);
    DirList->setCurrentIndex(index);
    DirList->scrollTo(index);
    FileList->setRootIndex(m_fileModel->setRootPath(path));
    // The drive box shows the place the directory lies in.
    int drive = -1;
    qsizetype longest = -1;
    for (int i = 0; i < CBDrive->count(); ++i) {
        const QString place = CBDrive->itemData(i).toString();
        const bool inside =
            path == place || path.startsWith(place.endsWith('/') ? place : place + '/');
        if (inside && place.size() > longest) {
            drive = i;
            longest = place.size();
        }
    }
    if (drive >= 0)
        CBDrive->setCurrentIndex(drive);
    FileList->clearSelection();
    FileList->setCurrentIndex({});
    clearContents();
}

void TBankCompiler::DirListChange(const QModelIndex& index) {
    if (index.isValid())
        SetDirectory(m_dirModel->filePath(index));
}

void TBankCompiler::CBDriveChange(int index) {
    const QString place = CBDrive->itemData(index).toString();
    if (!place.isEmpty())
        SetDirectory(place);
}

void TBankCompiler::FilterCBChange(int index) {
    const QString mask = FilterCB->itemData(index).toString();
    QStringList filters;
    for (const QString& part : mask.split(';', Qt::SkipEmptyParts))
        filters << (part == "*.*" ? QString("*") : part);
    m_fileModel->setNameFilters(filters);
}

void TBankCompiler::NewFolderClick() {
    if (!GiveName)
        return;
    const auto name = GiveName->Execute({});
    if (!name || name->empty())
        return;
    const QString folder = QString::fromStdString(*name);
    if (!plainName(folder) || !QDir(m_directory).mkdir(folder)) {
        platform::ui::messageBox("Unable to create folder.", platform::ui::Icon::Error,
                                 platform::ui::Ok);
        return;
    }
    const QModelIndex index = m_dirModel->index(m_directory);
    DirList->expand(index);
}

void TBankCompiler::Add1Click() {
    if (!GiveName)
        return;
    const auto name = GiveName->Execute(lastComponent(m_directory).toStdString());
    if (!name || name->empty())
        return;
    if (!AddFavourite(*name, m_directory.toStdString()))
        platform::ui::messageBox("This name exists already. Choose another",
                                 platform::ui::Icon::Error, platform::ui::Ok);
}

bool TBankCompiler::AddFavourite(const std::string& caption, const std::string& directory) {
    if (!QFileInfo(QString::fromStdString(directory)).isDir())
        return false;
    const QString text = QString::fromStdString(caption);
    for (QAction* item : Directories1->actions())
        if (item->text() == text)
            return false;
    DirSeparator->setVisible(true);
    Delete1->setVisible(true);
    auto* item = new QAction(text, Directories1);
    item->setToolTip(QString::fromStdString(directory));
    item->setStatusTip(QString::fromStdString(directory));
    Directories1->insertAction(Delete1, item);
    connect(item, &QAction::triggered, this, [this, caption] { chooseFavourite(caption); });
    QAction* deleteItem = DeleteMenu->addAction(text);
    connect(deleteItem, &QAction::triggered, this, [this, caption] { deleteFavourite(caption); });
    m_favourites.push_back({caption, directory, item, deleteItem});
    return true;
}

std::vector<std::pair<std::string, std::string>> TBankCompiler::Favourites() const {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (QAction* item : Directories1->actions())
        for (const Favourite& f : m_favourites)
            if (f.item == item)
                pairs.emplace_back(f.caption, f.directory);
    return pairs;
}

QAction* TBankCompiler::FavouriteItem(const std::string& caption) const {
    for (const Favourite& f : m_favourites)
        if (f.caption == caption)
            return f.item;
    return nullptr;
}

QAction* TBankCompiler::FavouriteDeleteItem(const std::string& caption) const {
    for (const Favourite& f : m_favourites)
        if (f.caption == caption)
            return f.deleteItem;
    return nullptr;
}

void TBankCompiler::chooseFavourite(const std::string& caption) {
    for (const Favourite& f : m_favourites)
        if (f.caption == caption && QFileInfo(QString::fromStdString(f.directory)).isDir()) {
            SetDirectory(QString::fromStdString(f.directory));
            return;
        }
}

void TBankCompiler::deleteFavourite(const std::string& caption) {
    auto found = std::find_if(m_favourites.begin(), m_favourites.end(),
                              [&](const Favourite& f) { return f.caption == caption; });
    if (found == m_favourites.end())
        return;
    Directories1->removeAction(found->item);
    DeleteMenu->removeAction(found->deleteItem);
    found->item->deleteLater();
    found->deleteItem->deleteLater();
    m_favourites.erase(found);
    if (m_favourites.empty()) {
        DirSeparator->setVisible(false);
        Delete1->setVisible(false);
    }
}

// --- Files ---

void TBankCompiler::FileDeleteClick(bool ask) {
    const std::vector<QString> names = selectedFiles();
    if (names.empty())
        return;
    if (ask && platform::ui::messageBox("Are you sure to delete the selected files ?",
                                        platform::ui::Icon::Question,
                                        platform::ui::YesNo) != platform::ui::Answer::Yes)
        return;
    // Only the files listed and selected, each a plain file of the directory shown.
    for (const QString& name : names) {
        const QFileInfo file(filePath(name));
        if (plainName(name) && file.isFile() && file.absolutePath() == m_directory)
            QFile::remove(file.absoluteFilePath());
        {
            platform::ScopedMessageWait wait;
            QApplication::processEvents();
        }
    }
    clearContents();
}

void TBankCompiler::FileRenameClick() {
    const std::vector<QString> names = selectedFiles();
    if (names.size() != 1) {
        showState("You have not selected one item.");
        return;
    }
    StartRename(FileList, m_fileModel->index(filePath(names.front())).row());
}

void TBankCompiler::NewBankRenameClick() {
    takeSelection();
    if (m_bank->SelectedCount() != 1) {
        showState("You have not selected one item.");
        return;
    }
    StartRename(NewBank, m_bank->FirstSelected());
}

void TBankCompiler::StartRename(QAbstractItemView* list, int row) {
    if (!list || row < 0)
        return;
    QModelIndex index;
    if (list == NewBank) {
        if (row >= m_bank->Count())
            return;
        index = NewBank->model()->index(row, 0);
        EFloating->setMaxLength(PerformanceNameLength);
        EFloating->setText(QString::fromLatin1(m_bank->NameOf(row).c_str()));
    } else {
        index = m_fileModel->index(row, 0, FileList->rootIndex());
        if (!index.isValid())
            return;
        // A file name is as long as the file system allows, its last extension kept aside.
        m_renameOldName = m_fileModel->fileName(index);
        const QString suffix = fileSuffix(m_renameOldName);
        EFloating->setMaxLength(std::max(1, int(FileNameLength - suffix.size())));
        EFloating->setText(m_renameOldName.left(m_renameOldName.size() - suffix.size()));
    }
    m_renameShown = EFloating->text();
    m_renameList = list;
    m_renameIndex = row;
    const QRect item = list->visualRect(index);
    const QPoint topLeft = list->viewport()->mapTo(this, item.topLeft());
    EFloating->setGeometry(list->x() + 1, topLeft.y(), list->width() - 20, item.height());
    EFloating->show();
    EFloating->raise();
    EFloating->setFocus();
    EFloating->selectAll();
}

void TBankCompiler::CancelRename() {
    // Hiding the focused box would pass the focus on to the directory tree; the user goes on
    // in the list renamed in.
    // The rename state goes first, so that the box's loss of focus finishes nothing.
    QAbstractItemView* list = m_renameList;
    m_renameList = nullptr;
    m_renameIndex = -1;
    if (list && EFloating->hasFocus())
        list->setFocus(Qt::OtherFocusReason);
    EFloating->hide();
}

void TBankCompiler::FinishRename() {
    if (m_finishing || !EFloating->isVisible())
        return;
    m_finishing = true;
    QAbstractItemView* list = m_renameList;
    const int row = m_renameIndex;
    const QString typed = EFloating->text();
    CancelRename();
    m_finishing = false;
    if (list == NewBank && row >= 0 && row < m_bank->Count()) {
        takeSelection();
        m_bank->Rename(row, typed.toLatin1().toStdString());
        showBank();
    } else if (list == FileList && !typed.isEmpty() && typed != m_renameShown) {
        // A plain name only: the file keeps its folder and extension. Nothing changes on disk
        // unless the user changed the name.
        const QString suffix = fileSuffix(m_renameOldName);
        const QString oldPath = filePath(m_renameOldName);
        if (!plainName(typed)) {
            showState("Error renaming the file.");
            return;
        }
        const QString newPath = filePath(typed + suffix);
        if (newPath.toUpper() == oldPath.toUpper())
            return;
        if (QFileInfo::exists(newPath) || !QFile::rename(oldPath, newPath))
            showState("Error renaming the file.");
        clearContents();
    }
}

// --- Leaving the window ---

void TBankCompiler::Close1Click() {
    cs1x::TBank* bank = userBank();
    if (!bank) {
        close();
        return;
    }
    const int n = m_bank->Count();
    if (n > 0) {
        try {
            m_bank->CopyInto(*bank, files::copy, true);
        } catch (const std::exception& e) {
            platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
            return;
        }
        core::Core::current().BankMade(core::BankMaker::BankCompiler, *bank,
                                       std::min(n, cs1x::PerformanceCount));
        refreshControlPanel();
        if (platform::ui::messageBox("Do you want to update the CS1x ?",
                                     platform::ui::Icon::Question,
                                     platform::ui::YesNo) == platform::ui::Answer::Yes)
            core::Core::current().SendItems(core::ItemSet::UserBank());
    } else {
        platform::ui::messageBox(
            "Your new Bank is empty. Your User-Bank in the Control Panel remains.",
            platform::ui::Icon::Information, platform::ui::Ok);
    }
    close();
}

void TBankCompiler::Saveas1Click() {
    showState({});
    cs1x::TBank* bank = userBank();
    const int n = m_bank->Count();
    if (!bank || n == 0)
        return;
    // The control panel's bank lends its slots 0..n-1 to the save and gets them back exactly,
    // however the save ends.
    struct Loan {
        cs1x::TBank& bank;
        std::unique_ptr<cs1x::TBank> kept;
        explicit Loan(cs1x::TBank& b) : bank(b), kept(std::make_unique<cs1x::TBank>(b)) {}
        ~Loan() { bank = *kept; }
        Loan(const Loan&) = delete;
        Loan& operator=(const Loan&) = delete;
    };
    try {
        Loan loan(*bank);
        m_bank->CopyInto(*bank, files::copy, false);
        // The save dialog starts at the file list's current file and directory.
        const QModelIndex current = FileList->currentIndex();
        const QString name = current.isValid() ? m_fileModel->fileName(current) : QString();
        core::Core& c = core::Core::current();
        cs1x::SysExFiles& sysExFiles = c.Files();
        sysExFiles.InitialDir[0] = m_directory.toStdString();
        sysExFiles.FileName[0] = name.isEmpty() ? std::string() : filePath(name).toStdString();
        sysExFiles.FilterIndex[0] = cs1x::FilterIndexOfName(name.toStdString());
        core::ItemSet items;
        for (int p = 0; p < n; ++p)
            items.Add(p);
        if (c.SaveItems(items, true, cs1x::FileKindAll))
            c.BankMade(core::BankMaker::BankCompiler, *bank, std::min(n, cs1x::PerformanceCount));
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
}

void TBankCompiler::Cancel1Click() {
    close();
}

// --- Popups ---

void TBankCompiler::FilePopUpPopup() {
    const std::size_t n = selectedFiles().size();
    FileAddToNewBank->setEnabled(n > 0);
    FileTakeAsNewBank->setEnabled(n > 0);
    FileDelete->setEnabled(n > 0);
    FileRename->setEnabled(n == 1);
}

void TBankCompiler::ContentsPopUpPopup() {
    const std::size_t n = selectedContents().size();
    ContentsListen->setEnabled(n == 1);
    ContentsAddToNewBank->setEnabled(n >= 1);
}

void TBankCompiler::NewBankPopupPopup() {
    takeSelection();
    const int selected = m_bank->SelectedCount();
    const int count = m_bank->Count();
    NewBankListen->setEnabled(selected == 1);
    NewBankRename->setEnabled(selected == 1);
    NewBankDelete->setEnabled(selected >= 1);
    NewBankClear->setEnabled(count > 0);
    NewBankSortCategory->setEnabled(count >= 2);
    NewBankSortName->setEnabled(count >= 2);
    NewBankAddCurrentPFM->setEnabled(count < banktools::NewBank::Capacity);
    NewBankSaveAs->setEnabled(true);
}

// --- Keys and mouse ---

void TBankCompiler::deleteKey(QObject* watched, QKeyEvent* key) {
    const bool ask = !(key->modifiers() & Qt::ShiftModifier);
    if (watched == FileList)
        FileDeleteClick(ask);
    else
        NewBankDeleteClick(ask);
}

void TBankCompiler::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        deleteKey(this, event);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TBankCompiler::armClick(QObject* list, QMouseEvent* mouse) {
    if (mouse->button() != Qt::LeftButton)
        return;
    m_clickTime = timeGetTime();
    m_clickPos = mouse->position().toPoint();
    m_clickList = list;
    m_mouseMoves = 0;
}

void TBankCompiler::listClicked(QAbstractItemView* list, const QModelIndex& index) {
    if (EFloating->isVisible()) {
        FinishRename();
        return;
    }
    if (!m_armed) {
        m_armed = true;
        return;
    }
    m_armed = false;
    const std::uint32_t passed = timeGetTime() - m_clickTime;
    if (passed > 300 && passed < 1500 && m_clickList == list->viewport() && m_mouseMoves < 5 &&
        list->indexAt(m_clickPos) == index) {
        // The press may begin a drag of the item: the rename waits for the release.
        m_pendingRenameList = list;
        m_pendingRenameRow = index.row();
    }
}

void TBankCompiler::releaseClick(QAbstractItemView* list) {
    QAbstractItemView* pending = std::exchange(m_pendingRenameList, nullptr);
    const int row = std::exchange(m_pendingRenameRow, -1);
    // A pointer that moved since the press was dragging, not clicking.
    if (pending != list || m_mouseMoves >= 5)
        return;
    // The list takes the release after this; the rename starts once it has.
    QTimer::singleShot(0, this, [this, list, row] { StartRename(list, row); });
}

bool TBankCompiler::eventFilter(QObject* watched, QEvent* event) {
    try {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (watched == EFloating && key->key() == Qt::Key_Escape) {
                CancelRename();
                return true;
            }
            if ((watched == NewBank || watched == Contents) &&
                (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
                return true;
            if (key->key() == Qt::Key_Delete &&
                (watched == NewBank || watched == BUp || watched == BDown || watched == FileList)) {
                deleteKey(watched, key);
                return true;
            }
            break;
        }
        case QEvent::FocusOut:
            if (watched == EFloating && EFloating->isVisible())
                FinishRename();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            QAbstractItemView* list = nullptr;
            if (watched == NewBank->viewport())
                list = NewBank;
            else if (watched == FileList->viewport())
                list = FileList;
            if (!list)
                break;
            // A press on an item is the click (the list's selection changes with it); it is
            // judged against the press or release recorded before it.
            if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
                m_pendingRenameList = nullptr;
                m_pendingRenameRow = -1;
                const QModelIndex index = list->indexAt(mouse->position().toPoint());
                if (index.isValid())
                    listClicked(list, index);
            } else if (event->type() == QEvent::MouseButtonRelease &&
                       mouse->button() == Qt::LeftButton) {
                releaseClick(list);
            }
            armClick(watched, mouse);
            break;
        }
        case QEvent::MouseMove:
            if (watched == NewBank->viewport() || watched == FileList->viewport())
                ++m_mouseMoves;
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- Life cycle ---

cs1x::TBank* TBankCompiler::userBank() const {
    return &core::Core::current().UserBank();
}

void TBankCompiler::refreshControlPanel() {
    // The panel's redraw also has the editor reload.
    core::Core::current().RefreshControlPanel();
}

void TBankCompiler::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TBankCompiler::FormShow() {
    try {
        LState->clear();
        clearContents();
        ContentsSMF.reset();
        NewBank->clear();
        m_bank = std::make_unique<banktools::NewBank>();
        if (LoadPFMfromCP)
            TakefromControlPanel1Click();
        showBank();
    } catch (const std::exception& e) {
        platform::ui::messageBox(std::string("Error showing Bank Compiler.") + "\r\n" + e.what(),
                                 platform::ui::Icon::Error, platform::ui::Ok);
        close();
    }
}

void TBankCompiler::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}

void TBankCompiler::FormClose() {
    CancelRename();
    // Errors while freeing are of no further use to the user.
    try {
        ContentsSMF.reset();
        Contents->clear();
        ShownFile.clear();
        NewBank->clear();
        m_bank = std::make_unique<banktools::NewBank>();
    } catch (const std::exception&) {
    }
}

void TBankCompiler::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TBankCompiler::FormResize() {
    MainMenu->setGeometry(0, 0, width(), MainMenu->sizeHint().height());
    const int w = (width() - BDown->width() - 6 * Gap) / 4;
    const int stateTop = height() - StateHeight;
    const int bottomRow = stateTop - Gap / 2 - BottomRowHeight;
    const int listHeight = std::max(bottomRow - Gap / 2 - TopMargin, 20);
    const std::array<QWidget*, 4> lists{DirList, FileList, Contents, NewBank};
    const std::array<QLabel*, 4> labels{LDirectories, LFiles, LContents, LNewBank};
    const std::array<QWidget*, 4> under{CBDrive, FilterCB, BListen1, BListen2};
    for (int k = 0; k < 4; ++k) {
        const int x = Gap + k * (w + Gap);
        lists[std::size_t(k)]->setGeometry(x, TopMargin, w, listHeight);
        QLabel* label = labels[std::size_t(k)];
        label->setGeometry(x, TopMargin - label->sizeHint().height() - 2, w,
                           label->sizeHint().height());
        under[std::size_t(k)]->setGeometry(x, bottomRow, w, BottomRowHeight);
    }
    const int buttonsX = Gap + 3 * (w + Gap) + w + Gap;
    const int middle = TopMargin + listHeight / 2;
    BUp->move(buttonsX, middle - BUp->height() - 2);
    BDown->move(buttonsX, middle + 2);
    PState->setGeometry(0, stateTop, width(), StateHeight);
    LState->setGeometry(6, 2, width() - 12, StateHeight - 4);
}
