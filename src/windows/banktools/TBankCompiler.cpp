#include "windows/banktools/TBankCompiler.h"

#include "core/Core.h"
#include "cs1x/files/SysExFiles.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "smf/TSMF.h"
#include "windows/banktools/CompilerFiles.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFrame>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace {

constexpr int HelpBankCompiler = 300;
constexpr int HelpContents = 1;
constexpr int DesignWidth = 780;
constexpr int DesignHeight = 430;
constexpr int BottomRowHeight = 24;
constexpr int StateHeight = 22;

} // namespace

using namespace banktools;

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
