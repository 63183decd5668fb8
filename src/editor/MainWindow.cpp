// The editor window's construction: window settings, the controls in their
// front-to-back order with their places and locks, the wiring of their
// events, the menu handlers and the empty song model.
#include "MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>
#include <limits>

#include "AnchoredLayout.h"
#include "CommandDispatch.h"
#include "CueOutput.h"
#include "CustomClipListbox.h"
#include "MainMenuBar.h"
#include "PlayerStrip.h"
#include "SimpleControls.h"
#include "TargetButton.h"
#include "TimelinePainting.h"

namespace {
constexpr int DesignWidth = 600;
constexpr int DesignHeight = 642;
// The intensity graph follows the bottom edge up towards the comment field,
// which keeps its place under the grid (its bottom at 495, the graph's top at
// 549 in the design): the window stays high enough to keep the graph 5 points
// below the field, as the field's label keeps above it.
constexpr int MinimumWidth = 600;
constexpr int MinimumHeight = DesignHeight - (549 - (473 + 22 + 5));

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    AddMenuHandlers();
    for (TargetButton* cell : mTargetBtn)
        TargetBtn_Open(cell);
    MoviePlayer1_Open();
    Event_Open();
    CueOutput::Hold(this);
    show();
}

MainWindow::~MainWindow()
{
    // Timers die with their window, so no tick reaches a closed window.
    mPlayerPosTimer->stop();
    mLoadTimer->stop();
}

void MainWindow::Layout()
{
    mMenuBar = MainMenuBar::Instance().CreateMenuBar(this);
    setMenuBar(mMenuBar);
    setWindowTitle(QStringLiteral("Korvane Song Editor"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);

    mClient = new QWidget(this);
    mClient->setMinimumSize(MinimumWidth, MinimumHeight);
    mClient->setMaximumSize(32000, 32000);
    setCentralWidget(mClient);
    mLayout = new AnchoredLayout(mClient, QSize(DesignWidth, DesignHeight));
    resize(DesignWidth, DesignHeight + mMenuBar->sizeHint().height());
}

void MainWindow::CreateControls()
{
    using A = AnchoredLayout;
    QWidget* w = mClient;

    // 1 "BPM:"
    mLabelTxt[0] = new QLabel(QStringLiteral("BPM:"), w);
    mLabelTxt[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mLayout->Place(mLabelTxt[0], 364, 36, 100, 20, A::T | A::R);

    // 2 the timeline list, with its own four Edit handlers registered first.
    mTimelineLst = new CustomClipListbox(w);
    mLayout->Place(mTimelineLst, 20, 36, 243, 586, A::L | A::T | A::B);
    // The platform's highlight can be too light for white text, let alone the
    // grey of subdivision beats: the list brings its own.
    QPalette listColors = mTimelineLst->palette();
    listColors.setColor(QPalette::Highlight, TimelineHighlightColor());
    listColors.setColor(QPalette::HighlightedText, Qt::white);
    mTimelineLst->setPalette(listColors);
    CustomClipListbox* list = mTimelineLst;
    CommandDispatch::RegisterControl(list, QStringLiteral("EditClear"), [list] { return list->_EditClear_Action(); });
    CommandDispatch::RegisterControl(list, QStringLiteral("EditCopy"), [list] { return list->_EditCopy_Action(); });
    CommandDispatch::RegisterControl(list, QStringLiteral("EditCut"), [list] { return list->_EditCut_Action(); });
    CommandDispatch::RegisterControl(list, QStringLiteral("EditPaste"), [list] { return list->_EditPaste_Action(); });
    CommandDispatch::RegisterEnableHook(list, [this] { TimelineLst_EnableMenuItems(); });
    list->CellTextPaint = [this](QPainter& g, int row, int column, int x, int y) {
        return TimelineLst_CellTextPaint(g, row, column, x, y);
    };
    list->CellBackgroundPaint = [this](QPainter& g, int row, int column) {
        return TimelineLst_CellBackgroundPaint(g, row, column);
    };
    connect(list, &CustomClipListbox::Change, this, &MainWindow::TimelineLst_Change);
    list->HeaderPressed = [this](int column) { return TimelineLst_HeaderPressed(column); };
    list->ConstructContextualMenu = [this](QMenu& base, int x, int y) {
        return TimelineLst_ConstructContextualMenu(base, x, y);
    };
    list->ContextualMenuAction = [this](QAction* item) { return TimelineLst_ContextualMenuAction(item); };
    list->KeyDown = [this](const QString& key) { return TimelineLst_KeyDown(key); };
    list->EnableMenuItems = [this] { TimelineLst_EnableMenuItems(); };
    list->Copy = [this] { return TimelineLst_Copy(); };
    connect(list, &CustomClipListbox::ClearSelectedRows, this, &MainWindow::TimelineLst_ClearSelectedRows);
    list->Paste = [this] { return TimelineLst_Paste(); };

    // 3 the follower's timer: runs for the whole life of the window.
    mPlayerPosTimer = new QTimer(this);
    mPlayerPosTimer->setInterval(10);
    mPlayerPosTimer->setTimerType(Qt::PreciseTimer);
    connect(mPlayerPosTimer, &QTimer::timeout, this, &MainWindow::PlayerPosTimer_Action);
    mPlayerPosTimer->start();

    // 4, 5 the play-position label on its black box.
    mPlayerPosBackground = new QFrame(w);
    mPlayerPosBackground->setStyleSheet(QStringLiteral("QFrame { background: #000000; border: 1px solid #000000; }"));
    mLayout->Place(mPlayerPosBackground, 0, -1, 73, 24, A::L | A::T);
    mPlayerPosTxt = new MouseLabel(QStringLiteral("1-1"), mPlayerPosBackground);
    mPlayerPosTxt->setAlignment(Qt::AlignCenter);
    mPlayerPosTxt->SetTextColor(0xCCCCCC);
    // Placed inside the box: its window coordinates (0, -1) are the box's (0, 0).
    auto* boxLayout = new AnchoredLayout(mPlayerPosBackground, QSize(73, 24));
    boxLayout->Place(mPlayerPosTxt, 0, 0, 73, 20, A::L | A::T | A::R);
    mPlayerPosTxt->MouseDown = [this](int x, int y) { return PlayerPosTxt_MouseDown(x, y); };
    mPlayerPosTxt->MouseDrag = [this](int x, int y) { PlayerPosTxt_MouseDrag(x, y); };
    mPlayerPosTxt->MouseUp = [this](int x, int y) { PlayerPosTxt_MouseUp(x, y); };

    // 6 the load timer, off until a song loads.
    mLoadTimer = new QTimer(this);
    mLoadTimer->setInterval(100);
    mLoadTimer->setSingleShot(true);
    connect(mLoadTimer, &QTimer::timeout, this, &MainWindow::LoadTimer_Action);

    // 7-21 the target cells: a 4 x 3 grid and three interrupt targets above it.
    for (int i = 0; i < 15; ++i) {
        auto* cell = new TargetButton(i, w);
        int left, top;
        if (i < 12) {
            left = 275 + 60 * (i % 4);
            top = 234 + 60 * (i / 4);
        } else {
            static constexpr int interruptLeft[] = {289, 361, 433};
            static constexpr int interruptTop[] = {163, 147, 163};
            left = interruptLeft[i - 12];
            top = interruptTop[i - 12];
        }
        mLayout->Place(cell, left, top, 60, 60, A::L | A::T);
        connect(cell, &TargetButton::Changed, this, [this, cell] { TargetBtn_Changed(cell); });
        mTargetBtn[i] = cell;
    }

    // 22, 23 the comment.
    mLabelTxt[1] = new QLabel(QStringLiteral("Comment:"), w);
    mLabelTxt[1]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mLayout->Place(mLabelTxt[1], 275, 448, 100, 20, A::L | A::T);
    mCommentFld = new QLineEdit(w);
    // A file's comment can be of any length; the field's default limit of
    // 32,767 characters would cut it at the first edit.
    mCommentFld->setMaxLength(std::numeric_limits<int>::max());
    mLayout->Place(mCommentFld, 275, 473, 305, 22, A::L | A::T | A::R);
    connect(mCommentFld, &QLineEdit::textChanged, this, &MainWindow::CommentFld_TextChange);
    // While the comment field has the focus, the Edit commands act on its text
    // as in any text field; the timeline's commands stay with the other controls.
    QLineEdit* field = mCommentFld;
    // QLineEdit's own cut, paste and delete ignore read-only; the keys do not.
    CommandDispatch::RegisterControl(field, QStringLiteral("EditCut"), [field] {
        field->isReadOnly() ? field->copy() : field->cut();
        return true;
    });
    CommandDispatch::RegisterControl(field, QStringLiteral("EditCopy"), [field] { field->copy(); return true; });
    CommandDispatch::RegisterControl(field, QStringLiteral("EditPaste"), [field] {
        if (!field->isReadOnly())
            field->paste();
        return true;
    });
    CommandDispatch::RegisterControl(field, QStringLiteral("EditClear"), [field] {
        if (!field->isReadOnly())
            field->del();
        return true;
    });
    // Undo and Select All act on the field's text too, as its own keys do;
    // Undo only while there is typing to undo (never across rows: showing a
    // row's comment starts the field's history afresh).
    CommandDispatch::RegisterControl(
        field, QStringLiteral("EditUndo"), [field] { field->undo(); return true; },
        [field] { return field->isUndoAvailable(); });
    CommandDispatch::RegisterControl(field, QStringLiteral("EditSelectAll"), [field] {
        field->selectAll();
        return true;
    });
    CommandDispatch::RegisterEnableHook(field, [this] { CommentFld_EnableMenuItems(); });

    // 24-28 the level toggles.
    mLabel1 = new QLabel(QStringLiteral("Levels:"), w);
    mLabel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mLayout->Place(mLabel1, 275, 602, 100, 20, A::R | A::B);
    for (int i = 0; i < 4; ++i) {
        auto* toggle = new QToolButton(w);
        toggle->setText(QString::number(i + 1));
        toggle->setCheckable(true);
        toggle->setChecked(true);
        toggle->setFocusPolicy(Qt::StrongFocus);
        mLayout->Place(toggle, 383 + 22 * i, 602, 22, 22, A::R | A::B);
        connect(toggle, &QToolButton::clicked, this, [this, toggle] { DifficultyBtn_Action(toggle); });
        mDifficultyBtn[i] = toggle;
    }

    // 29 the BPM Estimator button.
    mBPMBtn = new QToolButton(w);
    mBPMBtn->setText(QStringLiteral("..."));
    mBPMBtn->setFocusPolicy(Qt::StrongFocus);
    mLayout->Place(mBPMBtn, 559, 36, 21, 21, A::T | A::R);
    connect(mBPMBtn, &QToolButton::clicked, this, &MainWindow::BPMBtn_Action);

    // 30, 31 the cue check boxes.
    mTargetSoundsChk = new QCheckBox(QStringLiteral("Play Target Sounds"), w);
    mLayout->Place(mTargetSoundsChk, 275, 36, 140, 20, A::L | A::T);
    mMetronomeChk = new QCheckBox(QStringLiteral("Play Metronome"), w);
    mLayout->Place(mMetronomeChk, 275, 60, 140, 20, A::L | A::T);

    // 32 the bpm text of the metafile.
    mBPMTxt = new QLabel(QStringLiteral("139.99"), w);
    mBPMTxt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mLayout->Place(mBPMTxt, 480, 36, 74, 20, A::T | A::R);

    // 33 the player strip.
    mMoviePlayer1 = new PlayerStrip(w);
    mLayout->Place(mMoviePlayer1, 71, -1, 529, 24, A::L | A::T | A::R);

    // 34 the intensity graph.
    mIntensityGraph = new Canvas(w);
    mIntensityGraph->setToolTip(QStringLiteral("Intensity Graph"));
    mLayout->Place(mIntensityGraph, 275, 549, 305, 41, A::L | A::R | A::B);
    mIntensityGraph->Paint = [this](QPainter& g) { IntensityGraph_Paint(g); };
    mIntensityGraph->MouseMove = [this](int x, int y) { IntensityGraph_MouseMove(x, y); };

    // Creation order is front-to-back order: later controls lie in front.
    // Each raise() moves its widget to the end of the list, so walk a copy.
    const QObjectList created = w->children();
    for (QObject* child : created)
        if (auto* widget = qobject_cast<QWidget*>(child))
            widget->raise();

    // Keyboard focus order.
    QWidget::setTabOrder(mMoviePlayer1, mTimelineLst);
    QWidget::setTabOrder(mTimelineLst, mCommentFld);
    QWidget::setTabOrder(mCommentFld, mDifficultyBtn[0]);
    for (int i = 0; i < 3; ++i)
        QWidget::setTabOrder(mDifficultyBtn[i], mDifficultyBtn[i + 1]);
    QWidget::setTabOrder(mDifficultyBtn[3], mBPMBtn);
    QWidget::setTabOrder(mBPMBtn, mTargetSoundsChk);
    QWidget::setTabOrder(mTargetSoundsChk, mMetronomeChk);
}

void MainWindow::AddMenuHandlers()
{
    CommandDispatch::RegisterWindow(this, QStringLiteral("EditClear"), [this] { return _EditClear_Action(); });
    CommandDispatch::RegisterWindow(this, QStringLiteral("EditCopy"), [this] { return _EditCopy_Action(); });
    CommandDispatch::RegisterWindow(this, QStringLiteral("EditCut"), [this] { return _EditCut_Action(); });
    CommandDispatch::RegisterWindow(this, QStringLiteral("EditPaste"), [this] { return _EditPaste_Action(); });
    CommandDispatch::RegisterWindow(this, QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
    CommandDispatch::RegisterWindow(this, QStringLiteral("FileSave"), [this] { return _FileSave_Action(); });
}

void MainWindow::Event_Open()
{
    lines.clear();
}

QAction* MainWindow::EditCut() const
{
    return MainMenuBar::Instance().Item(QStringLiteral("EditCut"));
}

QAction* MainWindow::EditCopy() const
{
    return MainMenuBar::Instance().Item(QStringLiteral("EditCopy"));
}

QAction* MainWindow::EditClear() const
{
    return MainMenuBar::Instance().Item(QStringLiteral("EditClear"));
}

void MainWindow::TargetBtn_Open(TargetButton* cell)
{
    cell->SetIsInterrupt(cell->Index() > 11);
}

void MainWindow::MoviePlayer1_Open()
{
    // The strip keeps the size the layout gives it.
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (Event_CancelClose(false)) {
        event->ignore();
        return;
    }
    mPlayerPosTimer->stop();
    mLoadTimer->stop();
    event->accept();
}
