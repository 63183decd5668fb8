// Cut, Copy, Paste and Delete on ranges of beats, the list's contextual menu
// and keys, the window's menu commands, the close prompt and the painting of
// the timeline's own cells.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <optional>
#include <vector>

#include "ClipboardText.h"
#include "CustomClipListbox.h"
#include "MainMenuBar.h"
#include "MainWindow.h"
#include "SimpleControls.h"
#include "StringUtils.h"
#include "TimelinePainting.h"
#include "Text.h"
#include "TimelinePlan.h"

// ---- painting of the list's cells

bool MainWindow::TimelineLst_CellTextPaint(QPainter& g, int row, int column, int, int)
{
    if (column == 1) {
        if (BeatTextIsSubdivision(mTimelineLst->Cell(row, 1)))
            g.setPen(SubdivisionBeatColor(mTimelineLst->Selected(row)));
        return false;
    }
    if (column == 2) {
        if (LineArray* la = mTimelineLst->CellTag(row, 2))
            DrawLinesInList(g, *la, mTimelineLst->Selected(row));
        return true;
    }
    return false;
}

bool MainWindow::TimelineLst_CellBackgroundPaint(QPainter& g, int row, int)
{
    if (row > 0 && row < mTimelineLst->ListCount()
        && RowStartsMeasure(mTimelineLst->Cell(row, 0), mTimelineLst->Cell(row - 1, 0), row))
    {
        // The painter is clipped to the cell while the list paints.
        const int width = g.hasClipping() ? static_cast<int>(g.clipBoundingRect().width()) : g.device()->width();
        g.drawLine(0, 0, width, 0);
    }
    return false;
}

void MainWindow::DrawLinesInList(QPainter& g, const LineArray& la, bool selected)
{
    ::DrawLinesInList(g, la, selected, difficultyLevels);
}

// ---- the three commands

std::vector<CopyRow> MainWindow::SelectedCopyRows()
{
    std::vector<CopyRow> rows;
    const int first = mTimelineLst->ListIndex();
    if (first < 0)
        return rows;
    const int count = mTimelineLst->ListCount();
    for (int row = first; row < count; ++row) {
        if (!mTimelineLst->Selected(row))
            continue;
        const int64_t key = mTimelineLst->RowTag(row);
        const std::optional<int64_t> next =
            row + 1 < count ? std::optional<int64_t>(mTimelineLst->RowTag(row + 1)) : std::nullopt;
        rows.push_back(CopyRow{key, mTimelineLst->CellTag(row, 2), ClipboardText::LinesBetweenRows(lines, key, next)});
    }
    return rows;
}

void MainWindow::ClearBeats()
{
    const int first = mTimelineLst->ListIndex();
    if (first < 0)
        return;
    ClipboardText::ClearRows(SelectedCopyRows(), CurLevelsString());
    const int count = mTimelineLst->ListCount();
    for (int row = first; row < count; ++row)
        if (mTimelineLst->Selected(row) && mTimelineLst->CellTag(row, 2))
            mTimelineLst->InvalidateCell(row, 2);
    modified = true;
    ShowFirstSelectedRow();
    mIntensityGraph->update();
}

void MainWindow::CopyBeats()
{
    if (mTimelineLst->ListIndex() < 0)
        return;
    const std::string text = ClipboardText::Copy(SelectedCopyRows());
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(text));
    data->setData(QString::fromLatin1(ClipboardText::BeatLinesMimeType),
                  QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    QGuiApplication::clipboard()->setMimeData(data);
}

void MainWindow::PasteBeats()
{
    // The editor's own copy, byte for byte where it is there; otherwise plain text.
    const QString ownType = QString::fromLatin1(ClipboardText::BeatLinesMimeType);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const bool own = data != nullptr && data->hasFormat(ownType);
    const QByteArray bytes = own ? data->data(ownType) : QByteArray();
    const std::string text = own ? std::string(bytes.constData(), static_cast<size_t>(bytes.size()))
                                 : QGuiApplication::clipboard()->text().toStdString();
    const int count = mTimelineLst->ListCount();
    const int first = mTimelineLst->ListIndex();
    const int64_t target = count == 0 ? 0 : mTimelineLst->RowTag(first < 0 ? 0 : first);
    ClipboardText::PastePlan plan =
        ClipboardText::PlanPaste(text, target, difficultyLevels,
                                 own ? ClipboardText::Source::Editor : ClipboardText::Source::Elsewhere, LineCount(lines));
    if (plan.nothingToPaste) {
        if (plan.refusal.empty()) {
            QApplication::beep();  // no text at all
            return;
        }
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        plan.tooManyLines
                            ? QStringLiteral("Nothing was pasted: the song cannot hold so many lines.")
                            : QStringLiteral("Nothing was pasted: the clipboard does not hold lines of a beat file."),
                        QMessageBox::Ok, this);
        box.setInformativeText(QString::fromStdString(plan.refusal));
        box.exec();
        return;
    }
    if (count == 0)
        return;
    CustomClipListbox* list = mTimelineLst;
    const auto keyAt = [list](int64_t i) { return list->RowTag(static_cast<int>(i)); };
    // The rows that the range covers are cleared whole, as a Copy of them
    // takes them whole, lines between them included.
    const int64_t after = TimelinePlan::FirstRowAfter(count, keyAt, plan.end);
    ClipboardText::ClearWholeRows(plan, after < count ? std::optional<int64_t>(keyAt(after)) : std::nullopt);
    ClipboardText::ApplyPaste(plan, lines);

    const int scroll = mTimelineLst->ScrollPosition();
    ReloadTimeline();
    mTimelineLst->SetListIndex(-1);
    // From the row of the first line to the row that holds the last, also
    // when the last lands between rows.
    const int64_t rows = mTimelineLst->ListCount();
    const int64_t from = RowForBeat100(plan.target);
    const int64_t to = TimelinePlan::FirstRowAfter(rows, keyAt, plan.end) - 1;
    if (from >= 0 && from <= to)
        mTimelineLst->SelectRows(static_cast<int>(from), static_cast<int>(to));
    mTimelineLst->SetScrollPosition(scroll);
    modified = true;
    ShowFirstSelectedRow();

    // Lines that no row shows can be neither seen nor edited one by one.
    const ClipboardText::RowlessNotice notice = ClipboardText::NoticeOfRowlessLines(plan, [&](int64_t key) {
        const int64_t at = TimelinePlan::FirstRowAfter(rows, keyAt, key);
        return at > 0 && keyAt(at - 1) == key;
    });
    if (!notice.text.empty()) {
        QMessageBox box(QMessageBox::Information, windowTitle(), QString::fromStdString(notice.text), QMessageBox::Ok,
                        this);
        box.setInformativeText(QString::fromStdString(notice.details));
        box.exec();
    }
}

// ---- the list's events

bool MainWindow::TimelineLst_Copy()
{
    CopyBeats();
    return true;
}

void MainWindow::TimelineLst_ClearSelectedRows()
{
    ClearBeats();
}

bool MainWindow::TimelineLst_Paste()
{
    PasteBeats();
    return true;
}

bool MainWindow::TimelineLst_ConstructContextualMenu(QMenu& base, int, int)
{
    if (mTimelineLst->ListIndex() < 0)
        return false;
    base.addAction(QStringLiteral("Cut"));
    base.addAction(QStringLiteral("Copy"));
    base.addAction(QStringLiteral("Clear"));
    base.addSeparator();
    base.addAction(QStringLiteral("Eigth Note (1/2 Beat)"));
    base.addAction(QStringLiteral("Triplets (1/3 Beat)"));
    base.addAction(QStringLiteral("16th Notes (1/4 Beat)"));
    return true;
}

bool MainWindow::TimelineLst_ContextualMenuAction(QAction* item)
{
    const std::string text = item->text().toStdString();
    if (Text::Equal(text, "Cut")) {
        CopyBeats();
        ClearBeats();
        return true;
    }
    if (Text::Equal(text, "Copy")) {
        CopyBeats();
        return true;
    }
    if (Text::Equal(text, "Clear")) {
        ClearBeats();
        return true;
    }
    const int first = mTimelineLst->ListIndex();
    if (first < 0)
        return false;
    CustomClipListbox* list = mTimelineLst;
    const int64_t n = TimelinePlan::WholeBeatRowAtOrAbove(
        first, [list](int64_t i) { return list->RowTag(static_cast<int>(i)); });
    const int64_t e = list->RowTag(static_cast<int>(n));
    const std::vector<int64_t> keys = TimelinePlan::SubdivisionKeys(text, e);
    if (keys.size() == 1)
        EnsureSublines(n, {keys[0]});
    else if (keys.size() == 2)
        EnsureSublines(n, {keys[0], keys[1]});
    else if (keys.size() == 3)
        EnsureSublines(n, {keys[0], keys[1], keys[2]});
    // The first selected row may have gone with the old subdivisions.
    ShowFirstSelectedRow();
    return false;
}

bool MainWindow::TimelineLst_KeyDown(const QString& key)
{
    if (key == QStringLiteral("\b") || key == QString(QChar(127))) {
        ClearBeats();
        return true;
    }
    return false;
}

void MainWindow::TimelineLst_EnableMenuItems()
{
    if (focusWidget() == mTimelineLst && mTimelineLst->ListIndex() >= 0) {
        EditCut()->setEnabled(true);
        EditCopy()->setEnabled(true);
        EditClear()->setEnabled(true);
    }
}

void MainWindow::CommentFld_EnableMenuItems()
{
    // The field keeps its items from the window's handlers (a Paste in the
    // field must never paste rows), but one that would leave its text as it
    // is shows disabled, as in the field's own context menu. The clipboard is
    // not asked: this runs on every key press, and another program may be
    // slow to answer.
    const bool selected = mCommentFld->hasSelectedText();
    const bool editable = !mCommentFld->isReadOnly();
    MainMenuBar& bar = MainMenuBar::Instance();
    bar.Item(QStringLiteral("EditCut"))->setEnabled(selected && editable);
    bar.Item(QStringLiteral("EditCopy"))->setEnabled(selected);
    bar.Item(QStringLiteral("EditPaste"))->setEnabled(editable);
    bar.Item(QStringLiteral("EditClear"))->setEnabled(selected && editable);
    bar.Item(QStringLiteral("EditSelectAll"))->setEnabled(!mCommentFld->text().isEmpty());
}

// ---- the window's menu handlers

bool MainWindow::_EditClear_Action()
{
    ClearBeats();
    return true;
}

bool MainWindow::_EditCopy_Action()
{
    CopyBeats();
    return true;
}

bool MainWindow::_EditCut_Action()
{
    CopyBeats();
    ClearBeats();
    return true;
}

bool MainWindow::_EditPaste_Action()
{
    PasteBeats();
    return true;
}

bool MainWindow::_FileClose_Action()
{
    close();
    return true;
}

bool MainWindow::_FileSave_Action()
{
    DoSave();
    return true;
}

// ---- the close prompt

bool MainWindow::Event_CancelClose(bool)
{
    if (!modified)
        return false;
    QMessageBox prompt(this);
    prompt.setWindowModality(Qt::WindowModal);
    prompt.setText(QStringLiteral("Save changes to \"%1\"?").arg(QString::fromStdString(beatsFile.filename().string())));
    prompt.setInformativeText(QStringLiteral("If you don't save, your changes will be lost."));
    QPushButton* save = prompt.addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton* cancel = prompt.addButton(QMessageBox::Cancel);
    QPushButton* dontSave = prompt.addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
    prompt.setDefaultButton(save);
    prompt.setEscapeButton(cancel);
    prompt.exec();
    QAbstractButton* pressed = prompt.clickedButton();
    if (pressed == save)
        return !DoSave();  // a failed save keeps the window open with its changes
    if (pressed == cancel)
        return true;
    if (pressed == dontSave)
        return false;
    return false;
}
