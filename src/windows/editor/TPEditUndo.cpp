// The editor window's undo, redo and compare: the Edit menu's items and keys, what the window
// tells the history (ends of events, drags on sliders and knobs, words typed into the name box)
// and the commands that open the Compare window and remember for it.

#include "controls/TWheel.h"
#include "core/Core.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/ValueBox.h"
#include "windows/ProgramObjects.h"
#include "windows/editor/TCompare.h"
#include "windows/editor/TPEdit.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>

void TPEdit::createHistory() {
    m_history = &core::Core::current().History();
    m_historyLinks = std::make_unique<QObject>();
    QObject* links = m_historyLinks.get();
    // The step is complete once the event that made it has finished.
    m_history->EventDoneWanted = [this] {
        QMetaObject::invokeMethod(
            m_historyLinks.get(),
            [this] {
                m_history->EventDone();
                followInCompare();
            },
            Qt::QueuedConnection);
    };

    QMenu* edit = nullptr;
    for (QAction* item : MainMenu->actions())
        if (item->menu() && item->text() == "&Edit")
            edit = item->menu();
    Undo1 = new QAction("&Undo", edit);
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1 = new QAction("Re&do", edit);
    Redo1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    for (QAction* item : {Undo1, Redo1})
        item->setShortcutContext(Qt::WindowShortcut);
    Compare1 = new QAction("Co&mpare...", edit);
    RememberCompare1 = new QAction("Remember for compare", edit);
    QAction* first = edit->actions().isEmpty() ? nullptr : edit->actions().first();
    edit->insertActions(first, {Undo1, Redo1});
    edit->insertSeparator(first);
    edit->insertActions(first, {Compare1, RememberCompare1});
    edit->insertSeparator(first);
    m_compare = new TCompare(*this, this);
    // The keys work in the whole window, the menu closed.
    addAction(Undo1);
    addAction(Redo1);

    connect(Undo1, &QAction::triggered, links, [this] { guarded([this] { Undo1Click(); }); });
    connect(Redo1, &QAction::triggered, links, [this] { guarded([this] { Redo1Click(); }); });
    connect(Compare1, &QAction::triggered, links, [this] { guarded([this] { Compare1Click(); }); });
    connect(RememberCompare1, &QAction::triggered, links,
            [this] { guarded([this] { RememberCompare1Click(); }); });

    // A drag on any slider or knob is one step.
    for (ScrollLever* lever : findChildren<ScrollLever*>()) {
        connect(lever, &ScrollLever::UserScrolled, links, [this] { m_history->DragStep(); });
        connect(lever, &ScrollLever::ScrollEnded, links, [this] { m_history->DragEnded(); });
    }
    for (TWheel* wheel : findChildren<TWheel*>()) {
        connect(wheel, &TWheel::OnTrack, links, [this] { m_history->DragStep(); });
        connect(wheel, &TWheel::OnSelect, links, [this] { m_history->DragEnded(); });
    }
    // A name is typed word by word.
    connect(EName, &ValueBox::KeyReleased, links, [this](int key) {
        m_history->NameKey(key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter);
    });
    connect(EName, &ValueBox::Left, links, [this] { m_history->NameLeft(); });
}

void TPEdit::bufferReplaced() {
    if (!m_history)
        return;
    m_history->Replaced();
    followInCompare();
}

// Once the event that changed the buffer has finished, the list shows it.
void TPEdit::followInCompare() {
    if (!m_compare || !m_compare->isVisible() || m_compareFollowing)
        return;
    m_compareFollowing = true;
    QMetaObject::invokeMethod(
        m_historyLinks.get(),
        [this] {
            m_compareFollowing = false;
            guarded([this] { m_compare->RefreshList(); });
        },
        Qt::QueuedConnection);
}

namespace {

// The pages and the control panel show the buffer the history restored (the Compare window
// follows the pages).
void showRestored() {
    core::Core::current().EditBufferReplaced();
}

} // namespace

void TPEdit::Undo1Click() {
    if (m_history->Undo())
        showRestored();
}

void TPEdit::Redo1Click() {
    if (m_history->Redo())
        showRestored();
}

void TPEdit::AnotherPerformanceLoaded() {
    // The load is a step of its own: undo brings back the performance edited before.
    bufferReplaced();
}

void TPEdit::Compare1Click() {
    m_compare->Open(SelectedPerformance);
}

void TPEdit::RememberCompare1Click() {
    m_compare->Remember();
}
