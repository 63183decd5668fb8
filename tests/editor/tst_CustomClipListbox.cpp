// The timeline list: layout, rows and tags, selection and its Change event,
// bulk rebuilds, the Edit handlers, keys, contextual menu and cell painting.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

#include "CustomClipListbox.h"
#include "LineArray.h"

namespace {

// n rows: measure i/4+1, beat i%4+1, row tag 100*i.
void Fill(CustomClipListbox& list, int n) {
    // Row i shows measure i/4 + 1 and beat i%4 + 1, so row 5 shows measure 2, beat 2, with tag
    // 500.
    for (int i = 0; i < n; ++i) {
        list.AddRow(QString::number(i / 4 + 1), QString::number(i % 4 + 1));
        list.SetRowTag(i, 100LL * i);
    }
}

// Reads the selection row by row through Selected, so the result is ascending.
std::vector<int> SelectedRows(const CustomClipListbox& list) {
    std::vector<int> rows;
    for (int i = 0; i < list.ListCount(); ++i)
        if (list.Selected(i))
            rows.push_back(i);
    return rows;
}

// In viewport coordinates, as QTest mouse events on the viewport need.
QPoint CellCentre(const CustomClipListbox& list, int row, int column) {
    return list.visualRect(list.model()->index(row, column)).center();
}

// Counts the pixels in area that pass test; the bounds are inclusive, like QRect's bottom and
// right.
int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixelColor(x, y)))
                ++n;
    return n;
}

}  // namespace

class TestCustomClipListbox : public QObject {
    Q_OBJECT
private slots:
    void layoutAndSettings();
    void headerPressNeverSorts();
    void rowsKeepTheirTags();
    void outOfRangeThrows();
    void setListIndexAlwaysRaisesChange();
    void selectedAndMultiSelection();
    void mouseSelection();
    void inPlaceRewriteKeepsSelection();
    void bulkUpdateKeepsSelectionByIndex();
    void scrollPosition();
    void menuHandlers_data();
    void menuHandlers();
    void keyDownTextsAndConsuming();
    void contextualMenu();
    void cellTextPaintPenColour();
    void cellBackgroundPaintIsCellRelative();
    void bulkRebuildOfASong();
};

void TestCustomClipListbox::layoutAndSettings() {
    CustomClipListbox list;
    list.resize(243, 586);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    Fill(list, 3);

    const QAbstractItemModel* m = list.model();
    QCOMPARE(m->columnCount(), 3);
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QString("Measure"));
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString("Beat"));
    QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QString("Targets"));
    QVERIFY(list.horizontalHeader()->isVisible());
    QVERIFY(!list.verticalHeader()->isVisible());

    // Measure and Beat stay fixed at 60 and 50 pixels and Targets takes the rest of the viewport:
    // a 200-pixel viewport would leave it 90.
    auto checkGeometry = [&] {
        QCOMPARE(list.columnWidth(0), 60);
        QCOMPARE(list.columnWidth(1), 50);
        QCOMPARE(list.columnWidth(2), list.viewport()->width() - 110);
        QCOMPARE(list.rowHeight(0), 24);
        QCOMPARE(list.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(list.horizontalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
    };
    checkGeometry();
    // A rebuild resets the model; the geometry must survive it.
    list.SetRows({TimelineRow{0, "1", "1", nullptr, {}}, TimelineRow{50, "1", "1.5", nullptr, {}}});
    QCoreApplication::processEvents();
    checkGeometry();
    // A resize may change only the Targets width.
    list.resize(300, 586);
    QCoreApplication::processEvents();
    checkGeometry();

    // Whole rows, several at a time, with no editing, grid, sorting, dragging or horizontal scroll
    // bar.
    QCOMPARE(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list.editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!list.showGrid());
    QVERIFY(!list.isSortingEnabled());
    QVERIFY(!list.dragEnabled());
    QCOMPARE(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(list.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // A new list has no current row.
    QCOMPARE(list.ListIndex(), -1);
    QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsDragEnabled));
}

void TestCustomClipListbox::headerPressNeverSorts() {
    CustomClipListbox list;
    list.resize(243, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Measure texts in descending order: any sort would reorder them.
    for (int i = 0; i < 5; ++i) {
        list.AddRow(QString::number(9 - i), "1");
        list.SetRowTag(i, i);
    }
    list.SetListIndex(1);
    QSignalSpy change(&list, &CustomClipListbox::Change);
    std::vector<int> pressed;
    list.HeaderPressed = [&](int column) {
        pressed.push_back(column);
        return true;
    };
    QHeaderView* header = list.horizontalHeader();
    // Clicks 5 pixels into each header section, so each column's call to the handler is seen in
    // order.
    for (int column : {0, 1, 2})
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    // The handler gets the index of the clicked column.
    QCOMPARE(pressed, (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(list.Cell(i, 0), QString::number(9 - i));
        QCOMPARE(list.RowTag(i), int64_t(i));
    }
    // Header clicks neither change the selection nor raise Change.
    QCOMPARE(SelectedRows(list), std::vector<int>{1});
    QCOMPARE(change.count(), 0);

    // Without a handler a click does nothing either.
    list.HeaderPressed = nullptr;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(5, header->height() / 2));
    QCOMPARE(list.Cell(0, 0), QString("9"));
}

void TestCustomClipListbox::rowsKeepTheirTags() {
    CustomClipListbox list;
    // The LineArrays serve only as cell-tag pointers; their keys play no part here.
    LineArray a(0), b(200);
    Fill(list, 3);  // tags 0, 100, 200
    QCOMPARE(list.ListCount(), 3);
    QCOMPARE(list.Cell(2, 0), QString("1"));
    QCOMPARE(list.Cell(2, 1), QString("3"));
    QCOMPARE(list.Cell(2, 2), QString());
    list.SetCell(0, 2, "x");
    list.SetCellTag(0, 2, &a);
    list.SetCell(2, 2, "x");
    list.SetCellTag(2, 2, &b);

    // A new row has empty cells and no tags; the others keep theirs.
    list.InsertRow(1, "1", "1.5");
    QCOMPARE(list.ListCount(), 4);
    // A fresh row's tag is 0.
    QCOMPARE(list.RowTag(1), int64_t(0));
    QCOMPARE(list.CellTag(1, 2), nullptr);
    QCOMPARE(list.Cell(1, 1), QString("1.5"));
    QCOMPARE(list.Cell(1, 2), QString());
    list.SetRowTag(1, 50);
    QCOMPARE(list.RowTag(0), int64_t(0));
    QCOMPARE(list.CellTag(0, 2), &a);
    QCOMPARE(list.Cell(0, 2), QString("x"));
    // Rows after the insert shift down one with their tags: old rows 1 and 2 are now 2 and 3.
    QCOMPARE(list.RowTag(2), int64_t(100));
    QCOMPARE(list.RowTag(3), int64_t(200));
    QCOMPARE(list.CellTag(3, 2), &b);
    // Only the Targets column has a tag.
    QCOMPARE(list.CellTag(3, 0), nullptr);
    QCOMPARE(list.CellTag(3, 1), nullptr);

    // Inserting at the row count appends.
    list.InsertRow(4, "2", "1");
    QCOMPARE(list.ListCount(), 5);
    QCOMPARE(list.Cell(4, 0), QString("2"));

    // Row 2 was the old row 1 with tag 100; the row holding b moves up to 2 with its tag and
    // texts.
    list.RemoveRow(2);
    QCOMPARE(list.ListCount(), 4);
    QCOMPARE(list.RowTag(1), int64_t(50));
    QCOMPARE(list.RowTag(2), int64_t(200));
    QCOMPARE(list.CellTag(2, 2), &b);
    QCOMPARE(list.Cell(2, 1), QString("3"));

    list.SetCellTag(2, 2, nullptr);
    QCOMPARE(list.CellTag(2, 2), nullptr);

    // Clearing the list also clears the current row.
    list.DeleteAllRows();
    QCOMPARE(list.ListCount(), 0);
    QCOMPARE(list.ListIndex(), -1);
}

void TestCustomClipListbox::outOfRangeThrows() {
    CustomClipListbox list;
    LineArray a(0);
    Fill(list, 2);
    // Rows run 0..count-1 and columns 0..2; only column 2 takes a cell tag, InsertRow also takes
    // the count itself, and SetListIndex also takes -1.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Cell(2, 0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Cell(-1, 0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Cell(0, 3));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.SetCell(2, 0, "x"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.RowTag(5));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.SetRowTag(2, 1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.CellTag(2, 2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.SetCellTag(0, 1, &a));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.InsertRow(3, "", ""));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.RemoveRow(2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.SetListIndex(2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.SetListIndex(-2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Selected(2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.SetSelected(-1, true));
    // The failed calls leave the list as it was.
    QCOMPARE(list.ListCount(), 2);
    QCOMPARE(list.CellTag(0, 2), nullptr);
}

void TestCustomClipListbox::setListIndexAlwaysRaisesChange() {
    CustomClipListbox list;
    Fill(list, 5);
    int seen = -2;
    int changes = 0;
    // The handler sees the new selection already in place.
    QObject::connect(&list, &CustomClipListbox::Change, [&] {
        ++changes;
        seen = list.ListIndex();
    });

    list.SetListIndex(2);
    QCOMPARE(changes, 1);
    QCOMPARE(seen, 2);
    list.SetListIndex(2);  // same row stays selected: still one Change
    QCOMPARE(changes, 2);
    QCOMPARE(seen, 2);
    QCOMPARE(SelectedRows(list), std::vector<int>{2});

    // SetSelected(4) raises one Change and SetListIndex(3) another, and the latter drops row 4.
    list.SetSelected(4, true);
    list.SetListIndex(3);  // selects only that row
    QCOMPARE(changes, 4);
    QCOMPARE(SelectedRows(list), std::vector<int>{3});

    // -1 clears the selection and still raises Change, even when the selection is already clear.
    list.SetListIndex(-1);
    QCOMPARE(changes, 5);
    QCOMPARE(seen, -1);
    QCOMPARE(SelectedRows(list), std::vector<int>{});
    list.SetListIndex(-1);
    QCOMPARE(changes, 6);
}

void TestCustomClipListbox::selectedAndMultiSelection() {
    CustomClipListbox list;
    Fill(list, 8);
    QSignalSpy change(&list, &CustomClipListbox::Change);
    // Each call raises one Change, whether or not the row was selected before.
    list.SetSelected(5, true);
    list.SetSelected(2, true);
    list.SetSelected(6, true);
    QCOMPARE(change.count(), 3);
    QCOMPARE(list.ListIndex(), 2);  // the first selected row, not the last set
    QCOMPARE(SelectedRows(list), (std::vector<int>{2, 5, 6}));
    QVERIFY(list.Selected(5));
    QVERIFY(!list.Selected(4));
    // Whole rows are selected.
    QVERIFY(list.selectionModel()->isSelected(list.model()->index(5, 2)));

    list.SetSelected(5, true);  // already selected: still raises Change
    QCOMPARE(change.count(), 4);
    list.SetSelected(2, false);
    QCOMPARE(change.count(), 5);
    // With row 2 gone, the first selected row is 5.
    QCOMPARE(list.ListIndex(), 5);
    list.SetSelected(5, false);
    list.SetSelected(6, false);
    QCOMPARE(list.ListIndex(), -1);
    // Seven calls, seven Changes.
    QCOMPARE(change.count(), 7);
}

void TestCustomClipListbox::mouseSelection() {
    CustomClipListbox list;
    list.resize(243, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    Fill(list, 10);
    QSignalSpy change(&list, &CustomClipListbox::Change);
    QWidget* port = list.viewport();

    // A plain click selects a single row; each click here raises exactly one Change.
    QTest::mouseClick(port, Qt::LeftButton, {}, CellCentre(list, 2, 0));
    QCOMPARE(SelectedRows(list), std::vector<int>{2});
    QCOMPARE(change.count(), 1);
    // Shift extends from the clicked row 2 to row 4.
    QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, CellCentre(list, 4, 1));
    QCOMPARE(SelectedRows(list), (std::vector<int>{2, 3, 4}));
    QCOMPARE(change.count(), 2);
    // Control adds row 7 without touching the range; ListIndex stays the lowest selected row.
    QTest::mouseClick(port, Qt::LeftButton, Qt::ControlModifier, CellCentre(list, 7, 2));
    QCOMPARE(SelectedRows(list), (std::vector<int>{2, 3, 4, 7}));
    QCOMPARE(change.count(), 3);
    QCOMPARE(list.ListIndex(), 2);
    // No row needs to be selected: Ctrl-click takes a row away, down to none.
    QTest::mouseClick(port, Qt::LeftButton, Qt::ControlModifier, CellCentre(list, 7, 0));
    // After the Control-click removing 7 (Change 4), a plain click on 3 selects it alone (5), and
    // a Control-click on it clears everything (6).
    QTest::mouseClick(port, Qt::LeftButton, {}, CellCentre(list, 3, 0));
    QTest::mouseClick(port, Qt::LeftButton, Qt::ControlModifier, CellCentre(list, 3, 0));
    QCOMPARE(list.ListIndex(), -1);
    QCOMPARE(change.count(), 6);
}

void TestCustomClipListbox::inPlaceRewriteKeepsSelection() {
    CustomClipListbox list;
    LineArray a(700);
    Fill(list, 6);
    list.SetSelected(1, true);
    list.SetSelected(3, true);
    QSignalSpy change(&list, &CustomClipListbox::Change);

    // Rewrite every row as if it now showed other beats.
    for (int i = 0; i < list.ListCount(); ++i) {
        list.SetCell(i, 0, "2");
        // Row 3 gets tag 400 + 150 = 550.
        list.SetRowTag(i, 400 + 50LL * i);
        list.SetCell(i, 1, QString::number(1 + 0.5 * i));
        list.SetCell(i, 2, i == 3 ? "x" : "");
        list.SetCellTag(i, 2, i == 3 ? &a : nullptr);
    }
    // Rewriting cells and tags neither moves the selection nor raises Change.
    QCOMPARE(SelectedRows(list), (std::vector<int>{1, 3}));
    QCOMPARE(change.count(), 0);
    QCOMPARE(list.RowTag(3), int64_t(550));
    QCOMPARE(list.CellTag(3, 2), &a);

    // Inserting and removing rows moves the selection with its rows and
    // raises no Change; a removed row takes its selection with it.
    list.InsertRow(0, "1", "1");
    // Rows 1 and 3 moved down to 2 and 4.
    QCOMPARE(SelectedRows(list), (std::vector<int>{2, 4}));
    list.RemoveRow(2);
    // Removing row 2 drops its selection; row 4 becomes 3.
    QCOMPARE(SelectedRows(list), std::vector<int>{3});
    QCOMPARE(change.count(), 0);
}

void TestCustomClipListbox::bulkUpdateKeepsSelectionByIndex() {
    CustomClipListbox list;
    list.resize(243, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    Fill(list, 40);
    list.SetSelected(2, true);
    list.SetSelected(3, true);
    list.SetSelected(30, true);
    // Row 5 is scrolled to the top before the update.
    list.SetScrollPosition(5);
    QCOMPARE(list.ScrollPosition(), 5);
    QSignalSpy change(&list, &CustomClipListbox::Change);

    // Rewrite in place, shrinking the list to 20 rows: rows keep their
    // selection by index, the removed row 30 takes its selection along.
    list.BeginUpdate();
    list.BeginUpdate();  // nested: only the outer pair counts
    // Only rows 0..19 are rewritten; rows 20..39 are then removed, row 30 with its selection.
    for (int i = 0; i < 20; ++i) {
        list.SetCell(i, 1, "b");
        list.SetRowTag(i, 1000 + i);
    }
    list.EndUpdate();
    while (list.ListCount() > 20)
        list.RemoveRow(list.ListCount() - 1);
    // Adding a row inside the update gives 21 rows, the new one at index 20.
    list.AddRow("9", "9");
    list.EndUpdate();
    QCOMPARE(list.ListCount(), 21);
    QCOMPARE(list.RowTag(19), int64_t(1019));
    QCOMPARE(list.Cell(20, 0), QString("9"));
    // After the outer EndUpdate, rows 2 and 3 are selected again by index, the top row is 5 again
    // and no Change has been raised.
    QCOMPARE(SelectedRows(list), (std::vector<int>{2, 3}));
    QCOMPARE(list.ListIndex(), 2);
    QCOMPARE(list.ScrollPosition(), 5);
    QCOMPARE(change.count(), 0);
    // The column layout survives the update.
    QCOMPARE(list.columnWidth(0), 60);

    // SetRows: the same, or with keepSelection false nothing stays selected.
    std::vector<TimelineRow> rows(10, TimelineRow{7, "1", "1", nullptr, {}});
    // keepSelection defaults to true, and rows 2 and 3 still exist among the 10.
    list.SetRows(rows);
    QCOMPARE(SelectedRows(list), (std::vector<int>{2, 3}));
    list.SetRows(rows, false);
    QCOMPARE(SelectedRows(list), std::vector<int>{});
    QCOMPARE(list.ListCount(), 10);
    QCOMPARE(list.RowTag(9), int64_t(7));
    QCOMPARE(change.count(), 0);

    // After a rebuild, mouse selection raises Change again.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 1, 0));
    // Selection changes raise Change again once the rebuild is over.
    QCOMPARE(change.count(), 1);
    QCOMPARE(list.ListIndex(), 1);
}

void TestCustomClipListbox::scrollPosition() {
    CustomClipListbox list;
    list.resize(243, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // 200 rows of 24 pixels in a viewport under 300 pixels tall, so most are out of view.
    Fill(list, 200);
    QCOMPARE(list.ScrollPosition(), 0);
    // ScrollPosition is the index of the top visible row.
    list.SetScrollPosition(50);
    QCOMPARE(list.ScrollPosition(), 50);
    QCOMPARE(list.rowAt(0), 50);

    // Setting ListIndex brings its row into view (the play-position jump).
    list.SetListIndex(150);
    const int top = list.ScrollPosition();
    // The exact top row is left open: only that it lies in 101..150 and that row 150's 24 pixels
    // end inside the viewport.
    QVERIFY(top > 100 && top <= 150);
    QVERIFY(list.rowViewportPosition(150) + 24 <= list.viewport()->height());
    // Selected does not scroll (Paste selects a range and then restores).
    list.SetScrollPosition(0);
    list.SetSelected(120, true);
    QCOMPARE(list.ScrollPosition(), 0);
    // A position set right after a rebuild holds.
    list.SetRows(std::vector<TimelineRow>(300));
    // The position is read back at once, with no event processing between.
    list.SetScrollPosition(250);
    QCOMPARE(list.ScrollPosition(), 250);
}

void TestCustomClipListbox::menuHandlers_data() {
    QTest::addColumn<int>("copy");   // -1: no handler, 0: answers false, 1: answers true
    QTest::addColumn<int>("paste");
    // Expected results of the Clear, Copy, Cut and Paste actions, and how many ClearSelectedRows
    // signals Cut sends.
    QTest::addColumn<bool>("clearOk");
    QTest::addColumn<bool>("copyOk");
    QTest::addColumn<bool>("cutOk");
    QTest::addColumn<bool>("pasteOk");
    QTest::addColumn<int>("clearsByCut");
    // Clear succeeds with or without handlers; Cut succeeds and clears only when Copy does.
    QTest::newRow("window's handlers") << 1 << 1 << true << true << true << true << 1;
    QTest::newRow("no handlers") << -1 << -1 << true << false << false << false << 0;
    QTest::newRow("handlers answer false") << 0 << 0 << true << false << false << false << 0;
}

void TestCustomClipListbox::menuHandlers() {
    QFETCH(int, copy);
    QFETCH(int, paste);
    QFETCH(bool, clearOk);
    QFETCH(bool, copyOk);
    QFETCH(bool, cutOk);
    QFETCH(bool, pasteOk);
    QFETCH(int, clearsByCut);

    CustomClipListbox list;
    // One log shows both the calls and their order.
    QStringList log;
    // The handlers read copy and paste by reference from this test's locals.
    if (copy >= 0)
        list.Copy = [&] {
            log << "Copy";
            return copy == 1;
        };
    if (paste >= 0)
        list.Paste = [&] {
            log << "Paste";
            return paste == 1;
        };
    QObject::connect(&list, &CustomClipListbox::ClearSelectedRows, [&] { log << "Clear"; });

    // Clear emits ClearSelectedRows once and reports true in every row.
    QCOMPARE(list._EditClear_Action(), clearOk);
    QCOMPARE(log, QStringList{"Clear"});
    log.clear();
    QCOMPARE(list._EditCopy_Action(), copyOk);
    QCOMPARE(log, copy >= 0 ? QStringList{"Copy"} : QStringList{});
    log.clear();
    // Cut calls Copy first, then emits the clear once only when Copy returned true.
    QCOMPARE(list._EditCut_Action(), cutOk);
    QStringList cut;
    if (copy >= 0)
        cut << "Copy";
    for (int i = 0; i < clearsByCut; ++i)
        cut << "Clear";
    QCOMPARE(log, cut);
    log.clear();
    // Paste reports the handler's answer, or false without a handler.
    QCOMPARE(list._EditPaste_Action(), pasteOk);
    QCOMPARE(log, paste >= 0 ? QStringList{"Paste"} : QStringList{});
}

void TestCustomClipListbox::keyDownTextsAndConsuming() {
    CustomClipListbox list;
    list.resize(243, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    Fill(list, 5);
    // Key clicks go to the focused widget, so the list takes focus.
    list.setFocus();
    list.SetListIndex(1);
    QSignalSpy change(&list, &CustomClipListbox::Change);

    QStringList keys;
    bool consume = true;
    // The handler gets the key as text and returns whether it consumed the key.
    list.KeyDown = [&](const QString& key) {
        keys << key;
        return consume;
    };
    // Backspace and Delete are expected as characters 8 and 127, and a letter without Shift in
    // lower case.
    QTest::keyClick(&list, Qt::Key_Backspace);
    QTest::keyClick(&list, Qt::Key_Delete);
    QTest::keyClick(&list, Qt::Key_A);
    QTest::keyClick(&list, Qt::Key_Down);  // consumed: the selection stays
    // The Down key reaches the handler too; its text is not checked.
    QCOMPARE(keys.size(), 4);
    QCOMPARE(keys[0], QString(QChar(8)));
    QCOMPARE(keys[1], QString(QChar(127)));
    QCOMPARE(keys[2], QString("a"));
    QCOMPARE(list.ListIndex(), 1);
    QCOMPARE(change.count(), 0);

    // Not consumed: the list handles the key as usual.
    consume = false;
    QTest::keyClick(&list, Qt::Key_Down);
    // Down moves the current row from 1 to 2 and raises one Change.
    QCOMPARE(list.ListIndex(), 2);
    QCOMPARE(change.count(), 1);

    // No handler: the arrows still work.
    list.KeyDown = nullptr;
    QTest::keyClick(&list, Qt::Key_Up);
    QCOMPARE(list.ListIndex(), 1);
}

void TestCustomClipListbox::contextualMenu() {
    CustomClipListbox list;
    list.resize(243, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    Fill(list, 6);
    // Rows 1 and 2 are selected before any menu.
    list.SetSelected(1, true);
    list.SetSelected(2, true);
    QSignalSpy change(&list, &CustomClipListbox::Change);

    std::vector<int> selectedWhenBuilt;
    bool build = true;
    int built = 0;
    // The builder sees the selection as it stands when the menu is built; returning false shows no
    // menu.
    list.ConstructContextualMenu = [&](QMenu& base, int, int) {
        ++built;
        selectedWhenBuilt = SelectedRows(list);
        if (!build)
            return false;
        base.addAction("Cut");
        base.addAction("Copy");
        return true;
    };
    QString chosen;
    // Receives the action chosen in the menu.
    list.ContextualMenuAction = [&](QAction* item) {
        chosen = item->text();
        return true;
    };
    // Picks the second item of the menu once it shows.
    auto pickSecond = [] {
        // A zero-delay timer fires once the event loop runs, sets the second action active and
        // presses Return; the test expects the menu to have run and closed before the emit
        // returns, since chosen is checked right after it.
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            menu->setActiveAction(menu->actions().at(1));
            QTest::keyClick(menu, Qt::Key_Return);
        });
    };

    // On a selected row the selection stays.
    pickSecond();
    // Emitting the signal directly requests a menu at the centre of row 2, a selected row.
    emit list.customContextMenuRequested(CellCentre(list, 2, 0));
    QCOMPARE(built, 1);
    QCOMPARE(selectedWhenBuilt, (std::vector<int>{1, 2}));
    QCOMPARE(chosen, QString("Copy"));
    QCOMPARE(change.count(), 0);

    // On an unselected row that row alone is selected first, with a Change.
    chosen.clear();
    pickSecond();
    // Row 4 is unselected, so it becomes the only selected row, with one Change, before the
    // builder runs.
    emit list.customContextMenuRequested(CellCentre(list, 4, 1));
    QCOMPARE(selectedWhenBuilt, std::vector<int>{4});
    QCOMPARE(change.count(), 1);
    QCOMPARE(chosen, QString("Copy"));

    // A handler that builds no menu: nothing shows, no action.
    build = false;
    chosen.clear();
    emit list.customContextMenuRequested(CellCentre(list, 4, 1));
    // The builder ran a third time; only no menu was shown.
    QCOMPARE(built, 3);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(chosen, QString());
}

void TestCustomClipListbox::cellTextPaintPenColour() {
    CustomClipListbox list;
    list.resize(243, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Wide texts, so each cell draws enough pixels to count.
    for (int i = 0; i < 3; ++i)
        list.AddRow("8888", "8.88");
    for (int i = 0; i < 3; ++i)
        list.SetCell(i, 2, "XXXX");
    list.SetSelected(2, true);

    QColor penOnSelected, penOnPlain;
    // Called for each cell with the pen already set for its row: Text on plain rows,
    // HighlightedText on selected row 2. Returning false lets the list draw the cell's text with
    // the painter's current pen; returning true draws no text.
    list.CellTextPaint = [&](QPainter& g, int row, int column, int x, int y) {
        if (row == 2)
            penOnSelected = g.pen().color();
        else
            penOnPlain = g.pen().color();
        Q_UNUSED(x);
        Q_UNUSED(y);
        if (column == 1) {
            g.setPen(QColor(0xFF0000));  // the handler's colour for the default text
            return false;
        }
        return column == 2;  // draws nothing itself, and no text either
    };
    // grab paints the viewport now, so the handler has run for every visible cell by the next
    // line.
    const QImage image = list.viewport()->grab().toImage();
    const QPalette pal = list.palette();
    QCOMPARE(penOnPlain, pal.color(QPalette::Active, QPalette::Text));
    QCOMPARE(penOnSelected, pal.color(QPalette::Active, QPalette::HighlightedText));

    auto cellRect = [&](int row, int column) { return list.visualRect(list.model()->index(row, column)); };
    // Loose thresholds allow for antialiased text edges.
    auto red = [](QColor c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; };
    auto dark = [](QColor c) { return c.red() < 110 && c.green() < 110 && c.blue() < 110; };
    // Beat text in the handler's colour, Measure text in the default one.
    QVERIFY(CountPixels(image, cellRect(0, 1), red) > 10);
    QCOMPARE(CountPixels(image, cellRect(0, 0), red), 0);
    // Measure text is drawn in the default dark text colour.
    QVERIFY(CountPixels(image, cellRect(0, 0), dark) > 10);
    // Targets: the handler answered true, so no text.
    QCOMPARE(CountPixels(image, cellRect(0, 2), dark), 0);
    // The selected row is highlighted.
    const QColor highlight = pal.color(QPalette::Active, QPalette::Highlight);
    // Row 2's Targets cell has no text, so its centre shows the plain highlight colour.
    QCOMPARE(image.pixelColor(cellRect(2, 2).center()), highlight);

    // Without a handler every cell shows its text.
    list.CellTextPaint = nullptr;
    const QImage plain = list.viewport()->grab().toImage();
    QVERIFY(CountPixels(plain, cellRect(0, 2), dark) > 10);
    // No red remains once the handler is gone.
    QCOMPARE(CountPixels(plain, cellRect(0, 1), red), 0);
}

void TestCustomClipListbox::cellBackgroundPaintIsCellRelative() {
    CustomClipListbox list;
    list.resize(243, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    Fill(list, 4);

    // The painter's state at each call: where (0, 0) maps to, the clip rectangle, and the
    // CellWidth reported.
    struct Call {
        int row, column;
        QPointF origin;
        QRectF clip;
        int width;
    };
    std::vector<Call> calls;
    list.CellBackgroundPaint = [&](QPainter& g, int row, int column) {
        calls.push_back({row, column, g.transform().map(QPointF(0, 0)), g.clipBoundingRect(), list.CellWidth()});
        if (row == 1) {  // a separator above row 1, as the window draws them
            g.setPen(QColor(0x0000FF));
            g.drawLine(0, 0, list.CellWidth(), 0);
        }
        return false;
    };
    const QImage image = list.viewport()->grab().toImage();
    // Four rows of three cells, at least one call each.
    QVERIFY(calls.size() >= 12);
    for (const Call& c : calls) {
        const QRect cell = list.visualRect(list.model()->index(c.row, c.column));
        // The painter is translated so (0, 0) is the cell's top-left corner, clipped to the cell
        // in its own coordinates, and CellWidth is the width of the column being painted.
        QCOMPARE(c.origin, QPointF(cell.topLeft()));
        QCOMPARE(c.clip, QRectF(0, 0, cell.width(), cell.height()));
        QCOMPARE(c.width, list.columnWidth(c.column));
    }
    // The line runs across the whole row at its top and nowhere else.
    const int y = list.rowViewportPosition(1);
    auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
    const int width = list.viewport()->width();
    // Each of row 1's three cells draws its part of the line, so every pixel across the viewport
    // on that line is blue.
    QCOMPARE(CountPixels(image, QRect(0, y, width, 1), blue), width);
    // The three 24-pixel rows from row 1 down hold no blue below the line, and nothing above it
    // does either.
    QCOMPARE(CountPixels(image, QRect(0, y + 1, width, 3 * 24 - 1), blue), 0);
    QCOMPARE(CountPixels(image, QRect(0, 0, width, y), blue), 0);
}

void TestCustomClipListbox::bulkRebuildOfASong() {
    // A 20-minute song at 200 bpm: 4000 beats, about 8000 rows with the
    // default half beats, and room for subdivisions: 20000 rows.
    constexpr int kRows = 20000;
    CustomClipListbox list;
    list.resize(243, 586);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The LineArray tags only row 3, and the rewrite clears it.
    LineArray la(150);

    QElapsedTimer timer;
    timer.start();
    std::vector<TimelineRow> rows;
    rows.reserve(kRows);
    // Keys step by 50 and every eighth row starts a new measure, matching whole beats with half
    // beats.
    for (int i = 0; i < kRows; ++i)
        rows.push_back({50LL * i, QString::number(i / 8 + 1), QString::number(1 + 0.5 * (i % 8)),
                        i == 3 ? &la : nullptr, i == 3 ? QStringLiteral("x") : QString()});
    // The rows are moved in as one model reset.
    list.SetRows(std::move(rows));
    const qint64 setRowsMs = timer.restart();

    // Row 3 and the last row are selected before the rewrite and must stay so.
    list.SetListIndex(3);
    list.SetSelected(kRows - 1, true);
    // The window's rebuild: every row rewritten in place.
    list.BeginUpdate();
    for (int i = 0; i < kRows; ++i) {
        list.SetCell(i, 0, QString::number(i / 8 + 1));
        list.SetRowTag(i, 50LL * i + 1);
        list.SetCell(i, 1, QString::number(1 + 0.5 * (i % 8)));
        list.SetCell(i, 2, QString());
        list.SetCellTag(i, 2, nullptr);
    }
    // Tags end at 50*i + 1, so the last row's tag shows every row was rewritten.
    list.EndUpdate();
    const qint64 inPlaceMs = timer.restart();
    // Lets pending repaints run before the checks.
    QCoreApplication::processEvents();
    qDebug("20000 rows: SetRows %lld ms, in-place rewrite %lld ms", setRowsMs, inPlaceMs);

    QCOMPARE(list.ListCount(), kRows);
    QCOMPARE(list.RowTag(kRows - 1), 50LL * (kRows - 1) + 1);
    // The rewrite cleared row 3's cell tag.
    QCOMPARE(list.CellTag(3, 2), nullptr);
    QCOMPARE(SelectedRows(list), (std::vector<int>{3, kRows - 1}));
    // Not a timing test: only a guard against a rebuild that takes seconds.
    QVERIFY(setRowsMs < 2000);
    QVERIFY(inPlaceMs < 2000);
}

QTEST_MAIN(TestCustomClipListbox)
#include "tst_CustomClipListbox.moc"
