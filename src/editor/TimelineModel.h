#pragma once
// The rows of the timeline list: per row its beat key (the row tag), the
// "Measure" and "Beat" texts, and the LineArray of its "Targets" cell (the cell
// tag), or none. The list's cells and tags are this model's data.
#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <vector>

class LineArray;

struct TimelineRow {
    int64_t key = 0;               // row tag: the beat key
    QString measure;               // cell 0
    QString beat;                  // cell 1
    LineArray* targets = nullptr;  // tag of cell 2; not owned
    QString targetsText;           // text of cell 2 ("x" or empty); never drawn by the window
};

class TimelineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { MeasureColumn = 0, BeatColumn = 1, TargetsColumn = 2, ColumnCount = 3 };
    // data() of any cell of a row under KeyRole gives the row tag (qlonglong).
    static constexpr int KeyRole = Qt::UserRole;

    explicit TimelineModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int Count() const { return static_cast<int>(m_rows.size()); }
    // Throws std::out_of_range for a row outside 0..Count()-1.
    const TimelineRow& Row(int row) const;

    void AppendRow(TimelineRow row);
    // row may equal Count() (appends).
    void InsertRow(int row, TimelineRow value);
    void RemoveRow(int row);
    void Clear();
    // Replaces every row with one model reset.
    void SetRows(std::vector<TimelineRow> rows);

    QString Text(int row, int column) const;
    void SetText(int row, int column, const QString& text);
    void SetKey(int row, int64_t key);
    void SetTargets(int row, LineArray* targets);

    // Between BeginReset and EndReset every change above is made without
    // per-row notifications; EndReset announces one model reset. Nestable.
    void BeginReset();
    void EndReset();
    bool InReset() const { return m_resetDepth > 0; }

private:
    void CheckRow(int row) const;
    static void CheckColumn(int column);

    std::vector<TimelineRow> m_rows;
    int m_resetDepth = 0;
};
