#include "windows/banktools/TBankCompiler.h"

#include "platform/Messages.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialogs.h"
#include "smf/TSMF.h"
#include "windows/ProgramObjects.h"
#include "windows/banktools/CompilerFiles.h"
#include "windows/banktools/TGiveName.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMenu>
#include <QTreeView>

#include <algorithm>

using namespace banktools;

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
