#pragma once
// The bank compiler shown in the running program, its new bank filled from the control panel's
// bank of 128 named performances ("Entry 0" .. "Entry 127", category Pf), on the loopback or on
// the virtual CS1x, with helpers that select, drop and read the new bank's list.

#include "banktools/BankCompilerTestData.h"
#include "shell/ControlPanelSupport.h"
#include "windows/ProgramObjects.h"
#include "windows/banktools/TBankCompiler.h"
#include "windows/panel/TForm1.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace testing_support {

class BankCompilerFixture : public ControlPanelFixture {
protected:
    // On the loopback, or with both ports on the virtual CS1x.
    enum class Synth { Loopback, Virtual };
    explicit BankCompilerFixture(Synth synth = Synth::Loopback) : m_synth(synth) {
        if (synth == Synth::Virtual)
            addVirtualCS1x();
    }
    void SetUp() override {
        ControlPanelFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (m_synth == Synth::Virtual) {
            closePorts();
            openPortsNamed("Virtual CS1x", "Virtual CS1x");
            if (HasFatalFailure())
                return;
        }
        ASSERT_NE(BankCompiler, nullptr);
        for (int p = 0; p < 128; ++p)
            Form1->UserBank[std::size_t(p)] =
                markedPerformance("Entry " + std::to_string(p), 1, BYTE(p));
        BankCompiler->LoadPFMfromCP = true;
        BankCompiler->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(BankCompiler));
    }
    void TearDown() override {
        if (BankCompiler)
            BankCompiler->hide();
        ControlPanelFixture::TearDown();
    }

    static TBankCompiler& bc() { return *BankCompiler; }
    static QListWidget& list() { return *BankCompiler->NewBank; }
    // Entries 10..127 deleted with Shift+Delete (no question): ten entries are left.
    static void keepTen() {
        list().clearSelection();
        for (int i = 10; i < list().count(); ++i)
            list().item(i)->setSelected(true);
        list().setFocus();
        QTest::keyClick(&list(), Qt::Key_Delete, Qt::ShiftModifier);
        ASSERT_EQ(list().count(), 10);
    }
    static void select(std::initializer_list<int> rows) {
        list().clearSelection();
        for (int row : rows)
            list().item(row)->setSelected(true);
    }
    static std::vector<int> selectedRows() {
        std::vector<int> rows;
        for (int i = 0; i < list().count(); ++i)
            if (list().item(i)->isSelected())
                rows.push_back(i);
        return rows;
    }
    static std::string text(int row) { return list().item(row)->text().toStdString(); }
    static std::string state() { return bc().LState->text().toStdString(); }
    // A drop on the new bank from the list named `source`, on row `row` (past the end: below
    // the last entry).
    static void drop(const char* source, int row) {
        QPoint at;
        if (row < list().count())
            at = list().visualItemRect(list().item(row)).center();
        else
            at = QPoint(10, list().viewport()->height() - 2);
        QMimeData data;
        data.setData(banktools::ListDragFormat, source);
        // The drop goes to the widget that accepted the drag's entry.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list().viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list().viewport(), &event);
    }

private:
    Synth m_synth;
};

} // namespace testing_support
