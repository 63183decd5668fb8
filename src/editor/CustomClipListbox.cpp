/*
 * Implements the timeline list as a QTableView over the TimelineModel it owns, with a delegate
 * that lets the window's std::function hooks paint each cell. Row and cell operations forward to
 * the model. Selection changes the list makes itself run under a Quiet guard on m_quiet, so
 * OnSelectionChanged stays silent, and the public setters then emit Change once.
 * BeginUpdate/EndUpdate and SetRows save selection, current row and scroll position by index and
 * restore them after the model reset. Keys, Home/End and the contextual menu go to the window's
 * hooks before the table view's defaults.
 */
#include "CustomClipListbox.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "FocusRing.h"

namespace {

// Fixed row height and the pixel widths of the first two columns; the Targets column takes the
// rest through setStretchLastSection.
constexpr int kRowHeight = 24;
constexpr int kMeasureWidth = 60;
constexpr int kBeatWidth = 50;

// Keeps painter.save()/restore() paired when a paint handler throws.
class PainterState {
public:
    explicit PainterState(QPainter* p) : m_p(p) { m_p->save(); }
    ~PainterState() { m_p->restore(); }
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

private:
    QPainter* m_p;
};

// Raises Change no more while alive (selection changes made by the list itself).
class Quiet {
public:
    // Counts rather than sets a flag, so guards may nest and the list speaks again only when the
    // outermost one ends.
    explicit Quiet(int& depth) : m_depth(depth) { ++m_depth; }
    ~Quiet() { --m_depth; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    int& m_depth;
};

}  // namespace

// Draws a cell in three steps so that the window can add to each: the default
// background (with the selection highlight), the window's background drawing,
// then the window's text drawing or, when it declines, the cell text in
// whatever pen colour it left.
class TimelineCellDelegate : public QStyledItemDelegate {
public:
    explicit TimelineCellDelegate(CustomClipListbox* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        // initStyleOption fills opt.text, the font and the state from the model for this index.
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        {
            PainterState state(painter);
            // The style draws only the panel, not the item text, so text drawing stays with the
            // steps below.
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        }

        const QRect cell = opt.rect;
        const QRect local(QPoint(0, 0), cell.size());
        const int row = index.row();
        const int column = index.column();
        // Stored for CellWidth(), which the hooks read while they run.
        m_list->m_paintCellWidth = cell.width();

        if (m_list->CellBackgroundPaint) {
            PainterState state(painter);
            painter->translate(cell.topLeft());
            // IntersectClip keeps any clip already on the painter while confining the hook to the
            // cell.
            painter->setClipRect(local, Qt::IntersectClip);
            m_list->CellBackgroundPaint(*painter, row, column);
        }

        const bool selected = opt.state & QStyle::State_Selected;
        // The text colour follows the widget state: disabled first, then active versus inactive
        // window.
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                                : QPalette::Inactive;
        // Left and right inset of the default text: the style's focus-frame margin plus one pixel;
        // it is also handed to CellTextPaint as x.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QFontMetrics metrics(opt.font);
        // The baseline that centres the text vertically; for example, cell height 24, ascent 12
        // and descent 3 give (24 + 12 - 3) / 2 = 16.
        const int baseline = (cell.height() + metrics.ascent() - metrics.descent()) / 2;

        // This guard spans the rest of paint, so whatever pen or transform a text hook leaves is
        // undone on return.
        PainterState state(painter);
        painter->translate(cell.topLeft());
        painter->setClipRect(local, Qt::IntersectClip);
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // An empty hook, or one that answers false, falls back to the default text, drawn with any
        // pen the hook set.
        const bool handled = m_list->CellTextPaint && m_list->CellTextPaint(*painter, row, column, margin, baseline);
        if (!handled) {
            const QRect textRect = local.adjusted(margin, 0, -margin, 0);
            // Elided with an ellipsis, so long text never runs past the right margin.
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(opt.text, Qt::ElideRight, textRect.width()));
        }
    }

private:
    CustomClipListbox* m_list;
};

CustomClipListbox::CustomClipListbox(QWidget* parent) : QTableView(parent) {
    // The model is a member, so it lives exactly as long as the list.
    setModel(&m_model);
    setItemDelegate(new TimelineCellDelegate(this));

    // Whole-row, multi-row selection, so SelectedRows and the setters work in rows, not cells.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setDropIndicatorShown(false);
    setSortingEnabled(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab leaves the list for the next control, as in any list of a form.
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // One scroll step is one row, so the scroll bar's value is the top row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setContextMenuPolicy(Qt::CustomContextMenu);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    // A zero minimum keeps the style from raising the fixed 24-pixel row height.
    rows->setMinimumSectionSize(0);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(kRowHeight);

    QHeaderView* columns = horizontalHeader();
    columns->setSectionsClickable(true);
    columns->setSectionsMovable(false);
    columns->setSortIndicatorShown(false);
    columns->setHighlightSections(false);
    columns->setMinimumSectionSize(0);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    // The first two columns get fixed sizes, and the last one stretches to the view's width, which
    // is why the horizontal scroll bar can stay off.
    columns->setStretchLastSection(true);
    columns->resizeSection(TimelineModel::MeasureColumn, kMeasureWidth);
    columns->resizeSection(TimelineModel::BeatColumn, kBeatWidth);
    // The header is clickable only to report clicks; sorting is off, so a click changes nothing by
    // itself.
    connect(columns, &QHeaderView::sectionClicked, this, [this](int column) {
        if (HeaderPressed)
            HeaderPressed(column);
    });

    // Every selection change reaches OnSelectionChanged, which turns it into Change unless a Quiet
    // guard or a model reset is active.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CustomClipListbox::OnSelectionChanged);
    connect(this, &QWidget::customContextMenuRequested, this, &CustomClipListbox::ShowContextualMenu);
    // The item view's style marks neither the list nor a row as focused.
    new FocusRing(this);
}

// ---- rows, cells and tags

void CustomClipListbox::CheckRow(int row) const {
    // For example, row 5 of 3 rows throws "Timeline row 5 out of range (row count 3)".
    if (row < 0 || row >= ListCount())
        throw std::out_of_range("Timeline row " + std::to_string(row) + " out of range (row count " +
                                std::to_string(ListCount()) + ")");
}

int CustomClipListbox::ListCount() const {
    return m_model.Count();
}

void CustomClipListbox::AddRow(const QString& measure, const QString& beat) {
    InsertRow(ListCount(), measure, beat);
}

void CustomClipListbox::InsertRow(int row, const QString& measure, const QString& beat) {
    // Any selection change caused by the model update raises no Change.
    Quiet quiet(m_quiet);
    TimelineRow value;
    value.measure = measure;
    value.beat = beat;
    m_model.InsertRow(row, std::move(value));
}

void CustomClipListbox::RemoveRow(int row) {
    Quiet quiet(m_quiet);
    m_model.RemoveRow(row);
}

void CustomClipListbox::DeleteAllRows() {
    Quiet quiet(m_quiet);
    // Inside a bulk update the rows are emptied with SetRows instead of Clear, and EndUpdate's
    // single reset announces it.
    if (m_updateDepth > 0) {
        m_model.SetRows({});
        return;
    }
    m_model.Clear();
}

QString CustomClipListbox::Cell(int row, int column) const {
    return m_model.Text(row, column);
}

void CustomClipListbox::SetCell(int row, int column, const QString& text) {
    m_model.SetText(row, column, text);
}

int64_t CustomClipListbox::RowTag(int row) const {
    return m_model.Row(row).key;
}

void CustomClipListbox::SetRowTag(int row, int64_t key) {
    m_model.SetKey(row, key);
}

LineArray* CustomClipListbox::CellTag(int row, int column) const {
    const TimelineRow& r = m_model.Row(row);
    if (column < 0 || column >= TimelineModel::ColumnCount)
        throw std::out_of_range("Timeline column " + std::to_string(column) + " out of range");
    return column == TimelineModel::TargetsColumn ? r.targets : nullptr;
}

void CustomClipListbox::SetCellTag(int row, int column, LineArray* targets) {
    if (column != TimelineModel::TargetsColumn)
        throw std::out_of_range("Only the Targets column of the timeline holds a cell tag (column " +
                                std::to_string(column) + ")");
    m_model.SetTargets(row, targets);
}

// ---- bulk rebuild

void CustomClipListbox::BeginUpdate() {
    // Only the outermost BeginUpdate saves state and starts the model reset; inner calls just
    // count.
    if (m_updateDepth++ > 0)
        return;
    // Saved by row index, not by row identity: after the rebuild the same positions are selected,
    // whatever rows now sit there.
    m_savedSelection = SelectedRows();
    m_savedCurrent = currentIndex().isValid() ? currentIndex().row() : -1;
    m_savedScroll = ScrollPosition();
    m_model.BeginReset();
}

void CustomClipListbox::EndUpdate() {
    // An unmatched EndUpdate (depth already zero) does nothing; only the call that brings the
    // depth back to zero ends the reset.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    {
        Quiet quiet(m_quiet);
        // Quiet covers only the reset; RestoreSelection takes its own guard, so no Change is
        // raised at all.
        m_model.EndReset();
    }
    RestoreSelection(m_savedSelection, m_savedCurrent, m_savedScroll);
    // Only the selection is cleared; current and scroll are overwritten by the next outermost
    // BeginUpdate.
    m_savedSelection.clear();
}

void CustomClipListbox::SetRows(std::vector<TimelineRow> rows, bool keepSelection) {
    // Gathered before the rows are replaced, because a model reset clears the view's selection.
    const std::vector<int> selection = keepSelection ? SelectedRows() : std::vector<int>();
    const int current = keepSelection && currentIndex().isValid() ? currentIndex().row() : -1;
    // The scroll position is kept even when keepSelection is false.
    const int scroll = ScrollPosition();
    {
        Quiet quiet(m_quiet);
        m_model.SetRows(std::move(rows));
    }
    // With keepSelection false, the empty list and -1 make RestoreSelection select nothing and
    // restore only the scroll position.
    RestoreSelection(selection, current, scroll);
}

void CustomClipListbox::RestoreSelection(const std::vector<int>& rows, int current, int scroll) {
    Quiet quiet(m_quiet);
    const int count = ListCount();
    const int lastColumn = TimelineModel::ColumnCount - 1;
    QItemSelection selection;
    // rows is sorted ascending, so the loop stops at the first row beyond the new count; for
    // example, rows 2, 3, 4, 7 with count 6 give one range 2..4 and drop 7.
    for (size_t i = 0; i < rows.size() && rows[i] < count;) {
        // Consecutive selected rows become one range: a selection of thousands
        // of rows stays a handful of ranges.
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1 && rows[j + 1] < count)
            ++j;
        // Each range spans every column, matching the whole-row selection.
        selection.select(m_model.index(rows[i], 0), m_model.index(rows[j], lastColumn));
        i = j + 1;
    }
    // With nothing to select, the selection stays as the reset left it.
    if (!selection.isEmpty())
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current index without touching the selection just made.
    if (current >= 0 && current < count)
        selectionModel()->setCurrentIndex(m_model.index(current, 0), QItemSelectionModel::NoUpdate);
    SetScrollPosition(scroll);
}

// ---- selection

std::vector<int> CustomClipListbox::SelectedRows() const {
    // A range covers several columns of the same rows, and ranges may overlap, so rows are
    // collected, sorted and made unique; for example, ranges 3..4 and 2..3 give 2, 3, 4.
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int CustomClipListbox::ListIndex() const {
    int first = -1;
    // The ranges come in no set order, so the smallest top over all of them is taken.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (first < 0 || range.top() < first)
            first = range.top();
    return first;
}

void CustomClipListbox::SetListIndex(int row) {
    // -1 is the only negative row let through; it clears the selection.
    if (row != -1)
        CheckRow(row);
    {
        Quiet quiet(m_quiet);
        if (row < 0) {
            selectionModel()->clearSelection();
        } else {
            const QModelIndex index = m_model.index(row, 0);
            // The Rows flag widens the index in column 0 to the whole row, and the keyboard cursor
            // moves there too.
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(index);
        }
    }
    // Raised once, after the guard ends, even when the selection did not change.
    emit Change();
}

bool CustomClipListbox::Selected(int row) const {
    CheckRow(row);
    return selectionModel()->isSelected(m_model.index(row, 0));
}

void CustomClipListbox::SetSelected(int row, bool selected) {
    CheckRow(row);
    {
        Quiet quiet(m_quiet);
        const QItemSelection range(m_model.index(row, 0), m_model.index(row, TimelineModel::ColumnCount - 1));
        selectionModel()->select(range, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    }
    emit Change();
}

void CustomClipListbox::SelectRows(int from, int to) {
    CheckRow(from);
    CheckRow(to);
    {
        Quiet quiet(m_quiet);
        const QItemSelection range(m_model.index(from, 0), m_model.index(to, TimelineModel::ColumnCount - 1));
        selectionModel()->select(range, QItemSelectionModel::Select);
    }
    emit Change();
}

void CustomClipListbox::OnSelectionChanged() {
    // The selection that a model reset drops is not reported, since EndUpdate or SetRows restores
    // it.
    if (m_quiet == 0 && !m_model.InReset())
        emit Change();
}

int CustomClipListbox::ScrollPosition() const {
    return verticalScrollBar()->value();
}

void CustomClipListbox::SetScrollPosition(int topRow) {
    // The scroll bar's range follows the rows only at the next layout; bring
    // it up to date so that a position set right after a rebuild holds.
    updateGeometries();
    // Negative positions clamp to the top row; QScrollBar itself clamps values above its maximum.
    verticalScrollBar()->setValue(std::max(0, topRow));
}

void CustomClipListbox::InvalidateCell(int row, int column) {
    QWidget* port = viewport();
    // The repaint region is in viewport coordinates: the whole viewport, a column strip, a row
    // strip, or one cell's visual rect.
    if (row < 0 && column < 0) {
        port->update();
    } else if (row < 0) {
        port->update(QRect(columnViewportPosition(column), 0, columnWidth(column), port->height()));
    } else if (column < 0) {
        port->update(QRect(0, rowViewportPosition(row), port->width(), rowHeight(row)));
    } else {
        port->update(visualRect(m_model.index(row, column)));
    }
}

// ---- menu handlers

bool CustomClipListbox::_EditClear_Action() {
    // The window does the clearing through ClearSelectedRows; the list always reports the command
    // as taken.
    emit ClearSelectedRows();
    return true;
}

bool CustomClipListbox::_EditCopy_Action() {
    return Copy ? Copy() : false;
}

bool CustomClipListbox::_EditCut_Action() {
    // Cut clears only after a successful copy; an empty or failing Copy passes the command on.
    if (!(Copy && Copy()))
        return false;
    emit ClearSelectedRows();
    return true;
}

bool CustomClipListbox::_EditPaste_Action() {
    return Paste ? Paste() : false;
}

// ---- keys and contextual menu

void CustomClipListbox::keyPressEvent(QKeyEvent* event) {
    // Backspace and Delete are given the codes 8 and 127, so KeyDown can tell them apart from
    // typed text.
    QString key = event->text();
    if (event->key() == Qt::Key_Backspace)
        key = QString(QChar(8));
    else if (event->key() == Qt::Key_Delete)
        key = QString(QChar(127));
    // The window sees every key first; a true answer keeps the table view from moving the cursor
    // or changing the selection.
    if (KeyDown && KeyDown(key)) {
        event->accept();
        return;
    }
    // The item view would put the current cell's text on the clipboard, or
    // select every row; in this program Copy and Select All belong to the Edit
    // menu (which leaves Select All to no one here), so the key goes on unused.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        // ignore() lets the event go on to the parent widgets instead.
        event->ignore();
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex CustomClipListbox::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // A list of rows: Home and End go to its first and last row, as in any
    // list, not to the first and last column of the current row.
    if ((action == MoveHome || action == MoveEnd) && ListCount() > 0) {
        // The current column is kept, so the cursor changes only its row; with no rows, the table
        // view's own handling runs.
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return m_model.index(action == MoveHome ? 0 : ListCount() - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
}

void CustomClipListbox::ShowContextualMenu(const QPoint& viewportPos) {
    // rowAt gives -1 below the last row, so a right click on empty space keeps the selection as it
    // is.
    const int row = rowAt(viewportPos.y());
    if (row >= 0 && !Selected(row)) {
        // The menu acts on the selected rows: a right click elsewhere first
        // selects the row under the pointer, as a click would.
        {
            Quiet quiet(m_quiet);
            // The same selection a left click makes, under the guard, so Change is raised once
            // afterwards.
            selectionModel()->setCurrentIndex(m_model.index(row, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        emit Change();
    }
    if (!ConstructContextualMenu)
        return;
    QMenu menu(this);
    // The hook gets list coordinates, so the viewport position is mapped past the header's offset.
    const QPoint local = viewport()->mapTo(this, viewportPos);
    // A hook that declines, or adds no action, shows no menu.
    if (!ConstructContextualMenu(menu, local.x(), local.y()) || menu.actions().isEmpty())
        return;
    // exec blocks until the menu closes and returns null when the menu is dismissed without a
    // choice.
    QAction* chosen = menu.exec(viewport()->mapToGlobal(viewportPos));
    if (chosen && ContextualMenuAction)
        ContextualMenuAction(chosen);
}
