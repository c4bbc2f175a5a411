#include "windows/banktools/TBankCompiler.h"

#include "platform/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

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
