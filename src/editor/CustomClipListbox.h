#pragma once
// The editor window's timeline list: three columns ("Measure", "Beat",
// "Targets"), whole-row multi-selection, owner-drawn cells, a contextual menu,
// and the Edit menu's Cut, Copy, Paste and Delete while it has the focus.
//
// Events without a result are Qt signals (Change, ClearSelectedRows). Events
// with a Boolean result are public std::function members that the window
// assigns; an event whose member is empty answers false (and runs nothing).
#include <QTableView>

#include <cstdint>
#include <functional>
#include <vector>

#include "TimelineModel.h"

class QAction;
class QMenu;
class QPainter;

class CustomClipListbox : public QTableView {
    Q_OBJECT
public:
    explicit CustomClipListbox(QWidget* parent = nullptr);

    // ---- rows, cells and tags (a row or column out of range throws std::out_of_range)
    int ListCount() const;
    void AddRow(const QString& measure, const QString& beat);
    // row may equal ListCount() (appends).
    void InsertRow(int row, const QString& measure, const QString& beat);
    void RemoveRow(int row);
    void DeleteAllRows();
    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);
    int64_t RowTag(int row) const;
    void SetRowTag(int row, int64_t key);
    // Only column 2 ("Targets") has a tag; other columns read nullptr and
    // refuse a tag (std::out_of_range).
    LineArray* CellTag(int row, int column) const;
    void SetCellTag(int row, int column, LineArray* targets);

    // Bulk rebuild: between BeginUpdate and EndUpdate (nestable) every row
    // operation above goes straight into the model, announced as one reset at
    // EndUpdate. Selection (by index; rows beyond the new count drop theirs),
    // current row and scroll position are kept, and Change is not raised.
    void BeginUpdate();
    void EndUpdate();
    // Replaces every row at once (one reset). keepSelection keeps the selected
    // indexes as EndUpdate does; otherwise nothing stays selected. No Change.
    void SetRows(std::vector<TimelineRow> rows, bool keepSelection = true);

    // ---- selection (setters raise Change, also when nothing changed)
    int ListIndex() const;              // first selected row, -1 when none
    void SetListIndex(int row);         // selects only that row and scrolls to it; -1 clears
    bool Selected(int row) const;
    void SetSelected(int row, bool selected);
    // Selects the rows from..to (both included) besides those selected, as
    // one range: a paste of thousands of rows selects them at once. Raises
    // Change once.
    void SelectRows(int from, int to);

    int ScrollPosition() const;         // index of the top visible row
    void SetScrollPosition(int topRow);

    // Repaints one cell; row -1: the whole column; column -1: the whole row.
    void InvalidateCell(int row, int column);

    TimelineModel& Model() { return m_model; }
    const TimelineModel& Model() const { return m_model; }

    // Width of the cell being painted: valid inside CellBackgroundPaint and
    // CellTextPaint (equal to painter.clipBoundingRect().width() there).
    int CellWidth() const { return m_paintCellWidth; }

    // ---- events with a result (empty member: the event answers false)
    std::function<bool()> Copy;
    std::function<bool()> Paste;
    // The painter is translated so that (0,0) is the cell's top left and
    // clipped to the cell. CellTextPaint gets the pen set to the default text
    // colour (highlighted text on selected rows); x, y are where the default
    // text would start (left margin, baseline). Returning false draws the cell
    // text in the painter's pen colour at that moment.
    std::function<bool(QPainter&, int row, int column, int x, int y)> CellTextPaint;
    std::function<bool(QPainter&, int row, int column)> CellBackgroundPaint;
    // A click on a heading; the list never sorts, whatever it answers.
    std::function<bool(int column)> HeaderPressed;
    // Fill base; true with at least one action shows it. x, y: list coordinates.
    std::function<bool(QMenu& base, int x, int y)> ConstructContextualMenu;
    std::function<bool(QAction* item)> ContextualMenuAction;
    // The key's text: "\b" for Backspace, "\x7f" for Delete. True consumes it.
    std::function<bool(const QString& key)> KeyDown;
    // Raised by whoever enables the menus (the command dispatch), not by the list.
    std::function<void()> EnableMenuItems;

    // ---- the list's menu handlers for EditClear, EditCopy, EditCut, EditPaste
    bool _EditClear_Action();
    bool _EditCopy_Action();
    bool _EditCut_Action();
    bool _EditPaste_Action();

signals:
    void Change();
    void ClearSelectedRows();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    friend class TimelineCellDelegate;

    void ShowContextualMenu(const QPoint& viewportPos);
    void OnSelectionChanged();
    std::vector<int> SelectedRows() const;
    void RestoreSelection(const std::vector<int>& rows, int current, int scroll);
    void CheckRow(int row) const;

    TimelineModel m_model;
    int m_quiet = 0;           // > 0: selection changes raise no Change
    int m_updateDepth = 0;
    std::vector<int> m_savedSelection;
    int m_savedCurrent = -1;
    int m_savedScroll = 0;
    int m_paintCellWidth = 0;
};
