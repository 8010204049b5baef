// SPDX-License-Identifier: GPL-3.0-or-later
// The in-place editors: opened over the focus cell of an editable column, Enter commits through
// the owner's answer, Escape leaves the cell alone, Tab moves on to the next editable cell, the
// drop-down opens only with the owner's items.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "art/QtText.h"
#include "listview/GfxColumnManager.h"
#include "listview/GfxInCombo.h"
#include "listview/GfxInEdit.h"
#include "listview/GfxListView.h"
#include "listview/ResultListFixture.h"

namespace kelvo {
namespace {

// Fixture: a result list of ten generated rows whose positions 4 and 6 are plain edit columns,
// with an owner callback that records every set-value request and answers drop-down item requests
// from the fields below.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_unique<CGfxListView>();
        list->resize(1200, 500);
        test_support::SetUpResultColumns(*list);
        test_support::AppendRows(*list, test_support::GeneratedRows(10));
        // Only the edit flags of positions 4 and 6 are set here, and the Tab test expects 6 to be
        // the next editable cell after 4 in a row.
        MakeEditable(4, COLDEF_EDIT);
        MakeEditable(6, COLDEF_EDIT);
        // For NTEX_SETVALUE the callback wraps the text in brackets when answerSetValue is set, so
        // typing "abc" leaves "[abc]" and a test can tell the owner's answer from the typed text;
        // returning 0 leaves the committed text as typed. For NTEX_COMBOITEMS it returns 0 while
        // comboItems is empty, which keeps the drop-down closed.
        list->SetExInfoCallback([this](CGfxListView*, ExInfo& info) -> int {
            if (info.code == NTEX_SETVALUE) {
                setValues.push_back(info);
                if (!answerSetValue) return 0;
                info.text = "[" + info.text + "]";
                return 1;
            }
            if (info.code == NTEX_COMBOITEMS) {
                if (comboItems.empty()) return 0;
                info.items = comboItems;
                return 1;
            }
            return 0;
        });
        // The clicks and focus checks in every test need a shown, focused list, so a failure here
        // stops the test.
        ASSERT_TRUE(test_support::ShowWithFocus(*list));
    }
    // Looks up the column definition by the id shown at that position and clears all three editor
    // flags before setting the given one, so a column switched from edit to combo never carries
    // both; ApplyColumnManager then hands the changed definition to the list.
    void MakeEditable(int position, std::uint32_t flag) {
        CGfxColumnManager* manager = list->GetColumnManager();
        auto& def = manager->GetColumnDef(manager->FindColumnDef(list->GetColumnId(position)));
        def.flags = (def.flags & ~(COLDEF_EDIT | COLDEF_COMBO | COLDEF_COMBOEDIT)) | flag;
        list->ApplyColumnManager();
    }
    // EXPECT rather than ASSERT, because the helper returns a value; on failure the centre of an
    // empty rect is clicked.
    QPoint CellCentre(int row, int position) {
        QRect r;
        EXPECT_TRUE(list->GetCellRect(row, position, &r));
        return r.center();
    }
    // A click on the row, then one on the cell: the focused row's cell opens its editor.
    QWidget* OpenByClicks(int row, int position) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(row, position));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(row, position));
        // Null when no editor opened, which the drop-down test relies on.
        return list->GetCellEditor();
    }
    // Delivers only pending DeferredDelete events, so objects queued with deleteLater are gone
    // before the checks that follow.
    static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<CGfxListView> list;
    // Every NTEX_SETVALUE request, in order, as the callback received it.
    std::vector<ExInfo> setValues;
    // Empty means the owner gives no items, so no drop-down opens.
    std::vector<std::string> comboItems;
    bool answerSetValue = true;
};

TEST_F(EditorTest, TheEditorOpensOverTheFocusCellAndEnterCommitsThroughTheOwner) {
    const std::string before(list->GetItemText(3, 4));
    auto* edit = qobject_cast<CGfxInEdit*>(OpenByClicks(3, 4));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->Row(), 3);
    EXPECT_EQ(edit->Position(), 4);
    EXPECT_TRUE(edit->OpenedByClick());
    EXPECT_EQ(fromQString(edit->text()), before);
    QRect cell;
    ASSERT_TRUE(list->GetCellRect(3, 4, &cell));
    // The editor sits 6 pixels inside the cell on both sides and 1 pixel below its top, while its
    // bottom is measured from the row's top rather than from the cell rect.
    EXPECT_EQ(edit->geometry().left(), cell.left() + 6);
    EXPECT_EQ(edit->geometry().right(), cell.right() - 6);
    EXPECT_EQ(edit->geometry().top(), cell.top() + 1);
    EXPECT_EQ(edit->geometry().bottom(), list->GetRowRect(3).top() + 35 - 2 - 1);

    // Selecting everything first makes the typed text replace the cell's text instead of being
    // inserted into it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    EXPECT_EQ(list->GetCellEditor(), nullptr);
    EXPECT_TRUE(list->hasFocus());
    ASSERT_EQ(setValues.size(), 1u);
    EXPECT_EQ(setValues[0].row, 3);
    EXPECT_EQ(setValues[0].columnId, list->GetColumnId(4));
    EXPECT_EQ(setValues[0].text, "abc");
    EXPECT_EQ(list->GetItemText(3, 4), "[abc]") << "the owner's answer is the cell's text";

    // An owner that does not answer: the committed text stays.
    answerSetValue = false;
    // The cell now holds "[abc]", and "plain" replaces it in full.
    edit = qobject_cast<CGfxInEdit*>(OpenByClicks(3, 4));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("plain"));
    list->setFocus();  // the editor loses the focus: it commits
    Settle();
    EXPECT_EQ(list->GetCellEditor(), nullptr);
    EXPECT_EQ(list->GetItemText(3, 4), "plain");
}

// The second half reopens the cell and presses Return without typing: a commit reaches the owner
// only when the text differs from the cell's.
TEST_F(EditorTest, EscapeAndAnUnchangedTextLeaveTheCellAndTellTheOwnerNothing) {
    const std::string before(list->GetItemText(2, 4));
    auto* edit = qobject_cast<CGfxInEdit*>(OpenByClicks(2, 4));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("changed"));
    QTest::keyClick(edit, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(list->GetCellEditor(), nullptr);
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(list->GetItemText(2, 4), before);
    EXPECT_TRUE(setValues.empty());

    ASSERT_NE(OpenByClicks(2, 4), nullptr);
    // The returned pointer was not kept, so the key goes to the list's current editor.
    QTest::keyClick(list->GetCellEditor(), Qt::Key_Return);
    Settle();
    EXPECT_TRUE(setValues.empty()) << "nothing changed, nothing sent";
}

TEST_F(EditorTest, TabMovesToTheNextEditableCellAndArrowsLeaveTheEditor) {
    auto* edit = qobject_cast<CGfxInEdit*>(OpenByClicks(1, 4));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("one"));
    QTest::keyClick(edit, Qt::Key_Tab);
    Settle();
    // The brackets show that Tab's commit went through the owner before the next editor opened.
    EXPECT_EQ(list->GetItemText(1, 4), "[one]") << "Tab commits";
    edit = qobject_cast<CGfxInEdit*>(list->GetCellEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Row(), 1);
    EXPECT_EQ(edit->Position(), 6);
    EXPECT_EQ(list->GetFocusColumn(), 6);
    // Past the row's last editable cell: the first one of the next row, which is selected.
    QTest::keyClick(edit, Qt::Key_Tab);
    Settle();
    edit = qobject_cast<CGfxInEdit*>(list->GetCellEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Row(), 2);
    EXPECT_EQ(edit->Position(), 4);
    // Moving to the next row's editor also makes that row the only selected one.
    EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{2});
    // Shift+Tab goes back.
    QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
    Settle();
    edit = qobject_cast<CGfxInEdit*>(list->GetCellEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Row(), 1);
    EXPECT_EQ(edit->Position(), 6);
    // Down closes the editor and moves to the row below.
    QTest::keyClick(edit, Qt::Key_Down);
    Settle();
    EXPECT_EQ(list->GetCellEditor(), nullptr);
    // The editor was on row 1, so Down leaves focus and selection on row 2.
    EXPECT_EQ(list->GetFocusedItem(), 2);
    EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{2});

    // Tab in the last editable cell of the last row commits and opens nothing.
    const int last = list->GetItemCount() - 1;
    edit = qobject_cast<CGfxInEdit*>(OpenByClicks(last, 6));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("end"));
    QTest::keyClick(edit, Qt::Key_Tab);
    Settle();
    EXPECT_EQ(list->GetCellEditor(), nullptr);
    EXPECT_EQ(list->GetItemText(last, 6), "[end]");
}

TEST_F(EditorTest, TheDropDownOpensOnlyWithTheOwnersItems) {
    MakeEditable(6, COLDEF_COMBO);
    // comboItems is still empty, so the callback returns 0 and no editor opens at all.
    EXPECT_EQ(OpenByClicks(4, 6), nullptr) << "no items from the owner, no drop-down";
    comboItems = {"alpha", "beta", "gamma"};
    auto* combo = qobject_cast<CGfxInCombo*>(OpenByClicks(4, 6));
    ASSERT_NE(combo, nullptr);
    // A COLDEF_COMBO column gives a non-editable combo, so the choice is made with setCurrentIndex
    // rather than typed.
    EXPECT_FALSE(combo->isEditable());
    EXPECT_GE(combo->findText(QStringLiteral("beta")), 0);
    combo->setCurrentIndex(combo->findText(QStringLiteral("beta")));
    QTest::keyClick(combo, Qt::Key_Return);
    Settle();
    EXPECT_EQ(list->GetCellEditor(), nullptr);
    EXPECT_EQ(list->GetItemText(4, 6), "[beta]");
}

TEST_F(EditorTest, AnEditorDestroyedWhileFocusedCommitsNothing) {
    // Deleted with a changed text while it holds the focus, directly or with its list: the focus
    // leaves a widget that is going away, and no commit may reach the owner.
    auto* edit = qobject_cast<CGfxInEdit*>(OpenByClicks(2, 4));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("gone"));
    delete edit;
    Settle();
    EXPECT_EQ(list->GetCellEditor(), nullptr);
    EXPECT_TRUE(setValues.empty());

    comboItems = {"alpha", "beta"};
    // The items are set before the switch so that the drop-down opens.
    MakeEditable(6, COLDEF_COMBOEDIT);
    auto* combo = qobject_cast<CGfxInCombo*>(OpenByClicks(3, 6));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->hasFocus());
    combo->setEditText(QStringLiteral("changed"));
    delete combo;
    Settle();
    EXPECT_TRUE(setValues.empty());

    edit = qobject_cast<CGfxInEdit*>(OpenByClicks(5, 4));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("with the list"));
    // Destroying the list takes its focused editor with it; setValues belongs to the fixture and
    // stays readable afterwards.
    list.reset();
    Settle();
    EXPECT_TRUE(setValues.empty());
}

}  // namespace
}  // namespace kelvo
