#pragma once
// The window "CS1x Bank Compiler": assembles a new user bank of up to 128 performances from
// performances held in files, from the control panel's user bank and from the current
// performance. Four columns from left to right: the directory tree, the file list of the chosen
// directory, the performances of the selected file and the new bank. The new bank's rules are
// banktools::NewBank's; this window shows it, asks, and hands on to the other windows.
// Its code by concern: building, leaving and the life cycle (TBankCompiler.cpp), the new bank's
// list (TBankCompilerNewBank.cpp), the file columns and renaming (TBankCompilerFiles.cpp), keys
// and mouse (TBankCompilerKeys.cpp).

#include "cs1x/banks/NewBank.h"
#include "windows/banktools/CompilerLists.h"

#include "smf/TTrackEvent.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QFileSystemModel;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolButton;
class QTreeView;
class TSMF;

class TBankCompiler : public QWidget {
    Q_OBJECT
public:
    explicit TBankCompiler(QWidget* parent = nullptr);
    ~TBankCompiler() override;

    // The new bank and its storage (NewBankSMF with its track NewBankTrack).
    banktools::NewBank& Bank() { return *m_bank; }

    // The directory the file list shows; SetDirectory changes the tree and the list to it.
    const QString& Directory() const { return m_directory; }
    void SetDirectory(const QString& directory);
    // The file names (without the directory) of the file list, in list order, once the list
    // has read the directory.
    QStringList FileNames() const;
    // Selects exactly the named files of the file list (as a click would) and shows the
    // contents when one is selected.
    void SelectFiles(const QStringList& names);
    // Directory favourites in menu order: caption and directory.
    std::vector<std::pair<std::string, std::string>> Favourites() const;
    // Adds a favourite; false when the directory does not exist or the caption is taken.
    bool AddFavourite(const std::string& caption, const std::string& directory);
    // The favourite's menu item of "&Directories" and its sub-item of "&Delete".
    QAction* FavouriteItem(const std::string& caption) const;
    QAction* FavouriteDeleteItem(const std::string& caption) const;

    // The window's options (section "Bank Compiler" of the settings file).
    bool ShowMouseKeybWhenListen = true;
    bool LoadPFMfromCP = true;

    // The file whose performances Contents shows, and its name; none when empty.
    std::unique_ptr<TSMF> ContentsSMF;
    std::string ShownFile;

    // --- Commands (menus, popups, buttons) ---
    void Saveas1Click();
    void Close1Click();
    void Cancel1Click();
    void Clear1Click();
    void SortCategory1Click();
    void SortName1Click();
    void TakefromControlPanel1Click();
    void AddCurrentPFM1Click();
    void Add1Click();
    void NewFolderClick();
    void FileAddToNewBankClick();
    void FileTakeAsNewBankClick();
    void FileRenameClick();
    void FileDeleteClick(bool ask = true);
    void ContentsAddToNewBankClick();
    void NewBankDeleteClick(bool ask = true);
    void NewBankRenameClick();
    void NewBankClearClick();
    void BUpClick();
    void BDownClick();
    void BListen1Click();
    void BListen2Click();
    // A drop on the new bank from the list named `source` at `position` (of NewBank's
    // viewport).
    void NewBankDragDrop(const QString& source, QPoint position);
    // Performances dragged in from another window (the Library), dropped on the new bank at
    // `position` (of NewBank's viewport); bytes that are not whole performances are refused.
    void NewBankPerformancesDrop(std::span<const BYTE> performances, QPoint position);
    // Inserts the performances of the file at `position` (unwrapped: inside a change).
    void AddFileContents(const std::string& path, int position, bool wrap);
    // Finishes the rename in progress (Enter or leaving EFloating); Escape cancels it.
    void FinishRename();
    void CancelRename();
    // Starts renaming row `row` of NewBank or of FileList.
    void StartRename(QAbstractItemView* list, int row);

    // Menu states as a popup opens.
    void FilePopUpPopup();
    void ContentsPopUpPopup();
    void NewBankPopupPopup();

    // Controls.
    QMenuBar* MainMenu = nullptr;
    QMenu *File1 = nullptr, *Bank1 = nullptr, *Directories1 = nullptr, *Help1 = nullptr;
    QAction *Saveas1 = nullptr, *Close1 = nullptr, *Cancel1 = nullptr;
    QAction *Clear1 = nullptr, *SortCategory1 = nullptr, *SortName1 = nullptr,
            *TakefromControlPanel1 = nullptr, *AddCurrentPFM1 = nullptr;
    QAction *Add1 = nullptr, *DirSeparator = nullptr, *Delete1 = nullptr;
    QMenu* DeleteMenu = nullptr;
    QAction *Contents1 = nullptr, *BankCompiler1 = nullptr;
    QMenu *DirPopUp = nullptr, *FilePopUp = nullptr, *ContentsPopUp = nullptr,
          *NewBankPopup = nullptr;
    QAction *DirAddToDirectories = nullptr, *DirNewFolder = nullptr;
    QAction *FileAddToNewBank = nullptr, *FileTakeAsNewBank = nullptr, *FileRename = nullptr,
            *FileDelete = nullptr;
    QAction *ContentsListen = nullptr, *ContentsAddToNewBank = nullptr;
    QAction *NewBankListen = nullptr, *NewBankDelete = nullptr, *NewBankRename = nullptr,
            *NewBankClear = nullptr, *NewBankSortCategory = nullptr, *NewBankSortName = nullptr,
            *NewBankSaveAs = nullptr, *NewBankAddCurrentPFM = nullptr;

    QLabel *LDirectories = nullptr, *LFiles = nullptr, *LContents = nullptr, *LNewBank = nullptr;
    QTreeView* DirList = nullptr;
    QComboBox* CBDrive = nullptr;
    banktools::CompilerFileList* FileList = nullptr;
    QComboBox* FilterCB = nullptr;
    banktools::CompilerList* Contents = nullptr;
    banktools::CompilerList* NewBank = nullptr;
    QToolButton *BUp = nullptr, *BDown = nullptr;
    QPushButton *BListen1 = nullptr, *BListen2 = nullptr;
    QLineEdit* EFloating = nullptr;
    QFrame* PState = nullptr;
    QLabel* LState = nullptr;

    // Layout measures taken at creation.
    int TopMargin = 0;
    int Gap = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A handler of a control: no exception leaves it; a failure is shown in a box.
    std::function<void()> handled(std::function<void()> handler);
    void run(const std::function<void()>& handler) noexcept;
    // The control panel's user bank (through the transfer window); nullptr before start-up.
    cs1x::TBank* userBank() const;
    void refreshControlPanel();
    void createMenus();
    void createPopups();
    void createControls();
    void FormShow();
    void FormClose();
    void FormResize();

    // Runs a rule of the new bank: the list's selection copied in first; afterwards the list,
    // its selection and the status line show the bank. An error is shown in a box.
    void change(const std::function<void()>& rule);
    void takeSelection();
    void showBank();
    void showState(const std::string& text);
    // NewBank row at a position of its viewport: the entry under it, or the end.
    int dropRow(QPoint position) const;
    std::vector<PTrackEvent> selectedContents() const;
    std::vector<QString> selectedFiles() const;
    QString filePath(const QString& name) const;

    void FileListClick();
    void clearContents();
    void listContents(const std::string& path);
    // Copies the seven blocks of the performance of `common` into the edit buffer, sends it
    // and shows the mouse keyboard when asked to.
    void listenTo(PTrackEvent common);
    void CBDriveChange(int index);
    void FilterCBChange(int index);
    void DirListChange(const QModelIndex& index);
    void chooseFavourite(const std::string& caption);
    void deleteFavourite(const std::string& caption);
    void deleteKey(QObject* watched, QKeyEvent* key);
    void armClick(QObject* list, QMouseEvent* mouse);
    void listClicked(QAbstractItemView* list, const QModelIndex& index);
    // The release after a press that would rename: the rename starts unless it was a drag.
    void releaseClick(QAbstractItemView* list);

    std::unique_ptr<banktools::NewBank> m_bank;
    QFileSystemModel* m_dirModel = nullptr;
    QFileSystemModel* m_fileModel = nullptr;
    QString m_directory;
    struct Favourite {
        std::string caption;
        std::string directory;
        QAction* item;
        QAction* deleteItem;
    };
    std::vector<Favourite> m_favourites;

    // Rename state: the item under in-place editing.
    int m_renameIndex = -1;
    QAbstractItemView* m_renameList = nullptr;
    QString m_renameOldName;
    // The text the rename box was opened with.
    QString m_renameShown;
    // Click state: the slow second click that starts a rename.
    std::uint32_t m_clickTime = 0;
    QPoint m_clickPos;
    QObject* m_clickList = nullptr;
    int m_mouseMoves = 0;
    bool m_armed = false;
    // The item a slow second press would rename once the button is released.
    QAbstractItemView* m_pendingRenameList = nullptr;
    int m_pendingRenameRow = -1;
    bool m_finishing = false;
};
