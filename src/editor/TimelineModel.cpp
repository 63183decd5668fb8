/*
 * Keeps the timeline's rows in a vector and presents them to Qt views as a flat table of three
 * columns. Every mutator checks its row and column first and throws std::out_of_range, so a bad
 * index never touches the vector. Outside a reset, each change sends its own Qt notification: an
 * insert, a removal or dataChanged. Inside nested BeginReset and EndReset calls, changes are made
 * without notifications, and the outermost EndReset announces them all as one model reset.
 */
#include "TimelineModel.h"

#include <stdexcept>
#include <string>
#include <utility>

TimelineModel::TimelineModel(QObject* parent) : QAbstractTableModel(parent) {}

int TimelineModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so only the invisible root has rows and any valid parent reports none.
    return parent.isValid() ? 0 : Count();
}

int TimelineModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TimelineModel::data(const QModelIndex& index, int role) const {
    // An index outside the rows yields an empty QVariant rather than the exception that Row()
    // throws.
    if (!index.isValid() || index.row() >= Count() || index.column() >= ColumnCount)
        return {};
    const TimelineRow& r = m_rows[static_cast<size_t>(index.row())];
    // KeyRole is answered for every column, before the DisplayRole check, so any cell of a row
    // gives the row tag.
    if (role == KeyRole)
        return QVariant::fromValue<qlonglong>(r.key);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case MeasureColumn: return r.measure;
    case BeatColumn: return r.beat;
    default: return r.targetsText;
    }
}

QVariant TimelineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case MeasureColumn: return QStringLiteral("Measure");
    case BeatColumn: return QStringLiteral("Beat");
    case TargetsColumn: return QStringLiteral("Targets");
    default: return {};
    }
}

Qt::ItemFlags TimelineModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The flags have no ItemIsEditable, so views cannot edit cells; text changes only through
    // SetText.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TimelineModel::CheckRow(int row) const {
    if (row < 0 || row >= Count())
        throw std::out_of_range("Timeline row " + std::to_string(row) + " out of range (row count " +
                                std::to_string(Count()) + ")");
}

void TimelineModel::CheckColumn(int column) {
    if (column < 0 || column >= ColumnCount)
        throw std::out_of_range("Timeline column " + std::to_string(column) + " out of range");
}

const TimelineRow& TimelineModel::Row(int row) const {
    CheckRow(row);
    return m_rows[static_cast<size_t>(row)];
}

void TimelineModel::AppendRow(TimelineRow row) {
    InsertRow(Count(), std::move(row));
}

void TimelineModel::InsertRow(int row, TimelineRow value) {
    if (row < 0 || row > Count())
        throw std::out_of_range("Timeline row " + std::to_string(row) + " cannot be inserted (row count " +
                                std::to_string(Count()) + ")");
    // Within a reset, the outermost EndReset announces everything, so the insert is made without
    // beginInsertRows and endInsertRows.
    if (InReset()) {
        m_rows.insert(m_rows.begin() + row, std::move(value));
        return;
    }
    // Row may equal Count(); for example, 2 in five rows shifts the old rows 2 to 4 down to 3 to
    // 5.
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, std::move(value));
    endInsertRows();
}

void TimelineModel::RemoveRow(int row) {
    CheckRow(row);
    if (InReset()) {
        m_rows.erase(m_rows.begin() + row);
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void TimelineModel::Clear() {
    // Going through SetRows makes Clear one reset too, and it nests inside a reset that is already
    // open.
    SetRows({});
}

void TimelineModel::SetRows(std::vector<TimelineRow> rows) {
    // Inside an outer reset this only raises the depth, so views hear of the new rows only at the
    // outer EndReset.
    BeginReset();
    m_rows = std::move(rows);
    EndReset();
}

QString TimelineModel::Text(int row, int column) const {
    CheckColumn(column);
    const TimelineRow& r = Row(row);
    switch (column) {
    case MeasureColumn: return r.measure;
    case BeatColumn: return r.beat;
    default: return r.targetsText;
    }
}

void TimelineModel::SetText(int row, int column, const QString& text) {
    CheckRow(row);
    CheckColumn(column);
    // Both checks come first because the vector is indexed here without bounds checking.
    TimelineRow& r = m_rows[static_cast<size_t>(row)];
    switch (column) {
    case MeasureColumn: r.measure = text; break;
    case BeatColumn: r.beat = text; break;
    default: r.targetsText = text; break;
    }
    if (!InReset()) {
        const QModelIndex i = index(row, column);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
}

void TimelineModel::SetKey(int row, int64_t key) {
    CheckRow(row);
    m_rows[static_cast<size_t>(row)].key = key;
    // The change spans every column because data() returns the key for any column under KeyRole.
    if (!InReset())
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {KeyRole});
}

void TimelineModel::SetTargets(int row, LineArray* targets) {
    CheckRow(row);
    m_rows[static_cast<size_t>(row)].targets = targets;
    // The target map of the cell is drawn from the tag: repaint it.
    if (!InReset()) {
        const QModelIndex i = index(row, TargetsColumn);
        // No role list is given, since the painted map depends on the pointer rather than on any
        // role's value.
        emit dataChanged(i, i);
    }
}

void TimelineModel::BeginReset() {
    // Only the outermost call, taking the depth from 0 to 1, starts a Qt reset; two nested calls
    // leave the depth at 2 with one reset open.
    if (m_resetDepth++ == 0)
        beginResetModel();
}

void TimelineModel::EndReset() {
    // An unmatched EndReset at depth 0 does nothing, so the depth never goes negative and
    // endResetModel never runs without its begin.
    if (m_resetDepth == 0)
        return;
    if (--m_resetDepth == 0)
        endResetModel();
}
