/*
 * Tests the page that lists the files and folders to work on, again inside a real main window.
 * Rows arrive either through the add buttons, with a fake chooser giving the answers, or directly
 * through the page's own add method. The delete buttons act on the table's selection or on the
 * whole list. Results are read back as two parallel lists, paths and kinds, taken row by row from
 * the page.
 */
#include "app/CTunebriskDlg.h"
#include "tests/support/QtDialogs.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

class SourcesPage : public testing::Test {
protected:
    CxFirstDlg& Page() { return m_window.GetSourcesPage(); }
    void Press(int id) { Page().GetButton(id)->click(); }
    QStringList Rows() {
        QStringList rows;
        for (int i = 0; i < Page().GetSourceCount(); ++i) {
            rows << Page().GetSourcePath(i);
        }
        return rows;
    }
    QList<int> Kinds() {
        QList<int> kinds;
        for (int i = 0; i < Page().GetSourceCount(); ++i) {
            kinds << Page().GetSourceKind(i);
        }
        return kinds;
    }
    // Adds to the current selection without clearing it, so several calls accumulate. The Rows
    // flag widens each cell index to its full row.
    void Select(std::initializer_list<int> rows) {
        QItemSelectionModel* selection = Page().GetList()->selectionModel();
        for (int row : rows) {
            selection->select(Page().GetList()->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    CTunebriskDlg m_window;
    FakeChooser m_chooser;
};

TEST_F(SourcesPage, ListHasOneFullPathColumnWithGridAndRowSelection) {
    const QTableView* list = Page().GetList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->columnCount(), 1);
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("完整路径"));
    EXPECT_FALSE(list->horizontalHeader()->isHidden());
    EXPECT_EQ(list->horizontalHeader()->sectionSize(0), 450);
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(list->accessibleName(), QStringLiteral("完整路径"));
    EXPECT_EQ(Page().GetSourceCount(), 0);
}

TEST_F(SourcesPage, AddFileAsksForOneMp3FileAndAppendsAFileRowEachTime) {
    m_chooser.Queue(QStringLiteral("/music/a.mp3"));
    // The same path is queued again because duplicates are kept: two answers give two rows. The
    // cancelled third dialog adds no row but still counts as a call, hence 3 calls and 2 rows.
    m_chooser.Queue(QStringLiteral("/music/a.mp3"));
    m_chooser.Queue(std::nullopt);
    Press(1017);
    Press(1017);
    Press(1017);
    EXPECT_EQ(Rows(), (QStringList{"/music/a.mp3", "/music/a.mp3"}));
    // Kind 0 is a file row and kind 1 a folder row.
    EXPECT_EQ(Kinds(), (QList<int>{0, 0}));
    ASSERT_EQ(m_chooser.Calls().size(), 3);
    const FakeChooser::Call& call = m_chooser.Calls().front();
    EXPECT_FALSE(call.folder);
    EXPECT_EQ(call.filters,
              (QStringList{QStringLiteral("mp3文件 (*.mp3)"), QStringLiteral("wma文件 (*.wma)"),
                           QStringLiteral("所有文件 (*)")}));
    EXPECT_EQ(call.defaultSuffix, QStringLiteral("mp3"));
}

TEST_F(SourcesPage, AddFolderAppendsAFolderRowWhateverItsLength) {
    // The path is 7 + 300 = 307 characters long and must come back uncut.
    const QString deep = QStringLiteral("/music/") + QString(300, QLatin1Char('d'));
    m_chooser.Queue(QStringLiteral("/music/albums"));
    m_chooser.Queue(deep);
    m_chooser.Queue(std::nullopt);
    Press(1001);
    Press(1001);
    Press(1001);
    EXPECT_EQ(Rows(), (QStringList{"/music/albums", deep}));
    EXPECT_EQ(Kinds(), (QList<int>{1, 1}));
    ASSERT_EQ(m_chooser.Calls().size(), 3);
    EXPECT_TRUE(m_chooser.Calls().front().folder);
    EXPECT_EQ(m_chooser.Calls().front().title, QStringLiteral("添加包含歌曲的文件夹:"));
}

TEST_F(SourcesPage, DeleteSelectedRemovesEverySelectedRow) {
    for (const char* path : {"/a", "/b", "/c", "/d", "/e"}) {
        Page().AddSource(QString::fromUtf8(path), CxFirstDlg::Folder);
    }
    // Picks /b, /c and /e, a gap included. Row numbers shift as rows go: removing row 1 first
    // moves /c to row 1 and /d to row 2, so deleting by the old numbers from the top would hit /d.
    // The expected rest is /a and /d.
    Select({1, 2, 4});
    Press(1003);
    EXPECT_EQ(Rows(), (QStringList{"/a", "/d"}));
}

TEST_F(SourcesPage, DeleteSelectedWithoutSelectionRemovesNothing) {
    Page().AddSource(QStringLiteral("/a"), CxFirstDlg::File);
    Page().AddSource(QStringLiteral("/b"), CxFirstDlg::Folder);
    Press(1003);
    EXPECT_EQ(Rows(), (QStringList{"/a", "/b"}));
    EXPECT_EQ(Kinds(), (QList<int>{0, 1}));
}

TEST_F(SourcesPage, DeleteAllEmptiesTheListAndLaterDeletesDoNothing) {
    Page().AddSource(QStringLiteral("/a"), CxFirstDlg::File);
    Page().AddSource(QStringLiteral("/b"), CxFirstDlg::Folder);
    // A selected row is present when the list is emptied, so the later "delete selected" also
    // shows that no stale selection is left to act on.
    Select({0});
    Press(1004);
    EXPECT_EQ(Page().GetSourceCount(), 0);
    Press(1003);
    Press(1004);
    EXPECT_EQ(Page().GetSourceCount(), 0);
}

TEST_F(SourcesPage, RowsBeyondTheEndReadAsEmptyFileRows) {
    // The row is a folder, kind 1, so the 0 read for row 1 below cannot come from it. With one
    // row, index 1 is the first past the end, and -1 lies before the start.
    Page().AddSource(QStringLiteral("/a"), CxFirstDlg::Folder);
    EXPECT_EQ(Page().GetSourcePath(1), QString());
    EXPECT_EQ(Page().GetSourceKind(1), 0);
    EXPECT_EQ(Page().GetSourcePath(-1), QString());
}

} // namespace
