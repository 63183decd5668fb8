// The timeline rows, and the edit panel joined to the selected row in both
// directions.
#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <stdexcept>

#include "CustomClipListbox.h"
#include "MainWindow.h"
#include "PlayerStrip.h"
#include "SimpleControls.h"
#include "StringUtils.h"
#include "TargetButton.h"
#include "TimelinePlan.h"

namespace {
TimelineRow toRow(const PlannedRow& planned)
{
    TimelineRow row;
    row.key = planned.key;
    row.measure = QString::fromStdString(planned.measure);
    row.beat = QString::fromStdString(planned.beat);
    row.targets = planned.lineArray;
    row.targetsText = planned.lineArray ? QStringLiteral("x") : QString();
    return row;
}
}  // namespace

void MainWindow::LoadTimer_Action()
{
    mLoadTimerFired = true;
    // The player reports the song's length a little after opening it; the
    // rows are built from the real length, never from a length of 0.
    if (mDurationKnown)
        BuildLoadedTimeline();
}

void MainWindow::ReloadTimeline()
{
    if (!mTempo)
        throw std::logic_error("The timeline cannot be built: the song has no tempo map.");
    const double lengthInBeats = mTempo->BeatForTime(mMoviePlayer1->Duration());
    const std::vector<PlannedRow> planned = TimelinePlan::PlanRows(lengthInBeats, lines);
    std::vector<TimelineRow> rows;
    rows.reserve(planned.size());
    for (const PlannedRow& p : planned)
        rows.push_back(toRow(p));
    // Rows are rewritten in place: each index keeps its selection state.
    mTimelineLst->SetRows(std::move(rows), true);
    mTimelineBuilt = true;
    mIntensityGraph->update();
}

void MainWindow::SetRow(int64_t row, double beat)
{
    const int r = static_cast<int>(row);
    if (r >= mTimelineLst->ListCount())
        mTimelineLst->AddRow(QString(), QString());
    PlannedRow planned = TimelinePlan::RowTexts(beat);
    auto found = lines.find(planned.key);
    planned.lineArray = found == lines.end() ? nullptr : &found->second;
    const TimelineRow content = toRow(planned);
    mTimelineLst->SetCell(r, 0, content.measure);
    mTimelineLst->SetRowTag(r, content.key);
    mTimelineLst->SetCell(r, 1, content.beat);
    mTimelineLst->SetCell(r, 2, content.targetsText);
    mTimelineLst->SetCellTag(r, 2, content.targets);
}

void MainWindow::EnsureSublines(int64_t row, std::initializer_list<int64_t> wanted)
{
    CustomClipListbox* list = mTimelineLst;
    const auto edits = TimelinePlan::PlanEnsureSublines(
        list->ListCount(), [list](int64_t i) { return list->RowTag(static_cast<int>(i)); }, row,
        std::vector<int64_t>(wanted), lines);
    for (const TimelinePlan::RowEdit& edit : edits) {
        if (edit.kind == TimelinePlan::RowEdit::Kind::Insert) {
            list->InsertRow(static_cast<int>(edit.row), QString(), QString());
            SetRow(edit.row, static_cast<double>(edit.content.key) * 0.01);
        } else {
            list->RemoveRow(static_cast<int>(edit.row));
        }
    }
}

int64_t MainWindow::RowForBeat100(int64_t key) const
{
    const CustomClipListbox* list = mTimelineLst;
    return TimelinePlan::RowForBeat100(
        list->ListCount(), [list](int64_t i) { return list->RowTag(static_cast<int>(i)); }, key);
}

void MainWindow::TimelineLst_Change()
{
    const int r = mTimelineLst->ListIndex();
    if (r >= 0 && r != playerPosLine && mTempo) {
        const double beat = static_cast<double>(mTimelineLst->RowTag(r)) * 0.01;
        mMoviePlayer1->SetPosition(mTempo->TimeForBeatWithin(beat) + 0.01);
    }
    ShowFirstSelectedRow();
}

void MainWindow::ShowFirstSelectedRow()
{
    // With no row selected the panel is empty: a comment typed then must not
    // land on a row the author no longer sees.
    const int r = mTimelineLst->ListIndex();
    SelectLinesForEditing(r < 0 ? nullptr : mTimelineLst->CellTag(r, 2));
}

void MainWindow::SelectLinesForEditing(LineArray* la)
{
    mInternalChange = true;
    selectedLines = la;
    for (TargetButton* cell : mTargetBtn)
        cell->SetTargetType(QString());
    bool holdsTarget = false;
    if (la) {
        for (const BeatLine& line : la->Items) {
            if (!line.Levels.empty())
                holdsTarget = true;
            if (MatchesDiffSelection(line.Levels) && line.Position >= 1 && line.Position <= 15) {
                TargetButton* cell = mTargetBtn[static_cast<size_t>(line.Position - 1)];
                if (StringUtils::StartsWith(line.EventType, "S")) {
                    cell->SetTargetType(QStringLiteral("Slice"));
                    cell->SetRotation(line.Rotation);
                } else if (StringUtils::StartsWith(line.EventType, "B")) {
                    cell->SetTargetType(QStringLiteral("Bash"));
                } else if (StringUtils::StartsWith(line.EventType, "T")) {
                    cell->SetTargetType(QStringLiteral("Throw"));
                }
                cell->SetLevels(QString::fromStdString(line.Levels));
            }
        }
    }
    // The comment that a save keeps, whichever line holds it now (a paste
    // appends lines with comments of their own after the row's first).
    mCommentFld->setText(la ? QString::fromStdString(la->KeptComment()) : QString());
    // The beat file keeps a comment only on a line that has levels: on a row
    // without one, typed text would silently vanish at the next save.
    mCommentFld->setReadOnly(!holdsTarget);
    mCommentFld->setPlaceholderText(holdsTarget ? QString() : CommentNeedsTargetHint());
    for (TargetButton* cell : mTargetBtn)
        cell->update();
    mInternalChange = false;
}

LineArray* MainWindow::GiveRowLines(int row)
{
    const int64_t key = mTimelineLst->RowTag(row);
    LineArray* la = &lines.try_emplace(key, key).first->second;
    mTimelineLst->SetCell(row, 2, QStringLiteral("x"));
    mTimelineLst->SetCellTag(row, 2, la);
    return la;
}

void MainWindow::TargetBtn_Changed(TargetButton* cell)
{
    const int i = cell->Index();
    const int row = mTimelineLst->ListIndex();
    if (mInternalChange || row < 0)
        return;
    if (!selectedLines)
        selectedLines = GiveRowLines(row);
    const std::string levels = CurLevelsString();
    if (!cell->TargetType().isEmpty())
        selectedLines->SetForPositionAndLevels(i + 1, levels, cell->TargetType().toStdString(), cell->Rotation());
    else
        selectedLines->RemovePositionForLevels(i + 1, levels);
    mTimelineLst->InvalidateCell(row, 2);
    SelectLinesForEditing(selectedLines);
    modified = true;
    mIntensityGraph->update();
}

QString MainWindow::CommentNeedsTargetHint()
{
    return QStringLiteral("A comment needs a target on its row");
}

void MainWindow::CommentFld_TextChange()
{
    if (mInternalChange || mCommentFld->isReadOnly())
        return;
    // The field keeps pasted line breaks, but a comment lives on one line of
    // the beat file: the field shows, and the row keeps, the text on one line.
    const QString typed = mCommentFld->text();
    const std::string comment = StringUtils::OneLine(typed.toStdString());
    const QString kept = QString::fromStdString(comment);
    if (kept != typed) {
        const QString beforeCursor = typed.left(mCommentFld->cursorPosition());
        mInternalChange = true;
        mCommentFld->setText(kept);
        mCommentFld->setCursorPosition(
            static_cast<int>(QString::fromStdString(StringUtils::OneLine(beforeCursor.toStdString())).size()));
        mInternalChange = false;
    }
    UpdateComment(comment);
}

void MainWindow::UpdateComment(const std::string& comment)
{
    // The field is read-only unless the row holds a line with levels. The
    // edited text becomes the row's one comment and every other is cleared,
    // so that emptying the field never brings up another line's comment at
    // the next save.
    if (!selectedLines)
        return;
    std::vector<BeatLine>& items = selectedLines->Items;
    for (size_t n = 0; n < items.size(); ++n)
        items[n].Comment = n == 0 ? comment : std::string();
    modified = true;
}

void MainWindow::DifficultyBtn_Action(QToolButton* toggle)
{
    // A plain click shows the clicked level alone (pressed, also when it was
    // pressed before); a Shift-click adds or takes away one level.
    if (!(QApplication::keyboardModifiers() & Qt::ShiftModifier)) {
        toggle->setChecked(true);
        for (QToolButton* other : mDifficultyBtn)
            if (other != toggle)
                other->setChecked(false);
    }
    UpdateDifficultyLevels();
    const int64_t key = selectedLines ? selectedLines->BeatHundredth : -1;
    if (!mTimelineBuilt)
        return;  // the rows come with the song's length; the levels are stored
    ReloadTimeline();
    mTimelineLst->SetListIndex(static_cast<int>(RowForBeat100(key)));
}

bool MainWindow::TimelineLst_HeaderPressed(int)
{
    return true;  // the timeline never sorts
}
