#pragma once
// The editor window: one per opened song. It owns the song model (lines,
// tempo map, beat file, unsaved-changes flag), the editing state and its
// controls, and handles every control event in a method named after the
// control and the event.
#include <QMainWindow>
#include <functional>
#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BeatFile.h"
#include "Follower.h"
#include "LineArray.h"
#include "Tempo.h"

class AnchoredLayout;
class Canvas;
class CustomClipListbox;
class MouseLabel;
class PlayerStrip;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QTimer;
class QToolButton;
class TargetButton;
struct CopyRow;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Loads the chosen audio file, its metafile and its beat file. When the
    // song cannot be loaded the user is told why, songFailedToLoad() is
    // emitted once the alert is answered, and the window closes.
    void LoadSong(const QString& audioFile);

    // Controls, reached by name (and index for the control arrays).
    QLabel* LabelTxt(int index) const { return mLabelTxt.at(index); }
    CustomClipListbox* TimelineLst() const { return mTimelineLst; }
    QTimer* PlayerPosTimer() const { return mPlayerPosTimer; }
    QFrame* PlayerPosBackground() const { return mPlayerPosBackground; }
    MouseLabel* PlayerPosTxt() const { return mPlayerPosTxt; }
    QTimer* LoadTimer() const { return mLoadTimer; }
    TargetButton* TargetBtn(int index) const { return mTargetBtn.at(index); }
    QLineEdit* CommentFld() const { return mCommentFld; }
    QLabel* Label1() const { return mLabel1; }
    QToolButton* DifficultyBtn(int index) const { return mDifficultyBtn.at(index); }
    QToolButton* BPMBtn() const { return mBPMBtn; }
    QCheckBox* TargetSoundsChk() const { return mTargetSoundsChk; }
    QCheckBox* MetronomeChk() const { return mMetronomeChk; }
    QLabel* BPMTxt() const { return mBPMTxt; }
    PlayerStrip* MoviePlayer1() const { return mMoviePlayer1; }
    Canvas* IntensityGraph() const { return mIntensityGraph; }
    QWidget* Client() const { return mClient; }

    // The menu items of the window's bar, by name.
    QAction* EditCut() const;
    QAction* EditCopy() const;
    QAction* EditClear() const;

    // The song model and editing state, read by tests and the playback aids.
    const SongLines& Lines() const { return lines; }
    SongLines& Lines() { return lines; }
    const Tempo* SongTempo() const { return mTempo.get(); }
    const std::filesystem::path& BeatsFile() const { return beatsFile; }
    bool Modified() const { return modified; }
    const std::string& DifficultyLevels() const { return difficultyLevels; }
    LineArray* SelectedLines() const { return selectedLines; }
    int64_t PlayerPosLine() const { return playerPosLine; }
    bool TimelineBuilt() const { return mTimelineBuilt; }

    // The comment field's grey hint while the selected row holds no target.
    static QString CommentNeedsTargetHint();

    // Plays a cue sound; tests put a recorder here. Empty: the shared cue
    // output. hearAtSeconds is on CueClockSeconds(); 0 or a past time means now.
    std::function<void(CueSound cue, bool stopFirst, double hearAtSeconds)> CuePlayer;
    // Called instead of the cue output's cancelling while CuePlayer is set.
    std::function<void()> CueCanceller;

    // Event handlers.
    bool TimelineLst_CellTextPaint(QPainter& g, int row, int column, int x, int y);
    bool TimelineLst_CellBackgroundPaint(QPainter& g, int row, int column);
    void TimelineLst_Change();
    bool TimelineLst_HeaderPressed(int column);
    bool TimelineLst_ConstructContextualMenu(QMenu& base, int x, int y);
    bool TimelineLst_ContextualMenuAction(QAction* item);
    bool TimelineLst_KeyDown(const QString& key);
    void TimelineLst_EnableMenuItems();
    void CommentFld_EnableMenuItems();
    bool TimelineLst_Copy();
    void TimelineLst_ClearSelectedRows();
    bool TimelineLst_Paste();
    void PlayerPosTimer_Action();
    bool PlayerPosTxt_MouseDown(int x, int y);
    void PlayerPosTxt_MouseDrag(int x, int y);
    void PlayerPosTxt_MouseUp(int x, int y);
    void LoadTimer_Action();
    void TargetBtn_Changed(TargetButton* cell);
    void TargetBtn_Open(TargetButton* cell);
    void CommentFld_TextChange();
    void DifficultyBtn_Action(QToolButton* toggle);
    void BPMBtn_Action();
    void MoviePlayer1_Open();
    void IntensityGraph_Paint(QPainter& g);
    void IntensityGraph_MouseMove(int x, int y);

    // Menu handlers of the window.
    bool _EditClear_Action();
    bool _EditCopy_Action();
    bool _EditCut_Action();
    bool _EditPaste_Action();
    bool _FileClose_Action();
    bool _FileSave_Action();

    // True keeps the window open (the close prompt).
    bool Event_CancelClose(bool appQuitting);

    // Commands, also called by tests.
    void ClearBeats();
    void CopyBeats();
    void PasteBeats();
    // Writes the beat file; on failure the user is told which file and why,
    // the changes stay, and false is returned. When the file has changed on
    // disk since this window read or wrote it, the user is asked first, and
    // Cancel returns false with the changes kept.
    bool DoSave();
    void ReloadTimeline();
    void EnsureSublines(int64_t row, std::initializer_list<int64_t> wanted);
    int64_t RowForBeat100(int64_t key) const;
    std::string CurLevelsString() const;
    bool MatchesDiffSelection(const std::string& levels) const;
    void UpdateDifficultyLevels();

signals:
    // The song did not load and the window is closing (see LoadSong).
    void songFailedToLoad();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void AddMenuHandlers();
    void Event_Open();

    // Empty, or why the metafile gives the song no tempo (NoTempoReason).
    std::string LoadMeta(const std::filesystem::path& metaFile);
    void LoadBeats(const std::filesystem::path& beatFile);
    void SaveBeats(const std::filesystem::path& beatFile);
    // True when the beat file is as this window last read or wrote it, or the
    // user chose to overwrite what is there now.
    bool MayOverwriteBeatFile();
    void FailLoad(const QString& message);
    // The first build of the rows, the last step of loading.
    void BuildLoadedTimeline();
    void SetRow(int64_t row, double beat);
    void SelectLinesForEditing(LineArray* la);
    // Fills the edit panel from the first selected row as it is now (empty
    // when none is selected); for commands that change rows or their lines.
    void ShowFirstSelectedRow();
    // The selected rows, top to bottom, each with the lines between it and
    // the next row, for Copy and Delete.
    std::vector<CopyRow> SelectedCopyRows();
    // A new, empty LineArray for a row that has none: stored in lines and as
    // the row's "Targets" tag.
    LineArray* GiveRowLines(int row);
    void UpdateComment(const std::string& comment);
    void DrawLinesInList(QPainter& g, const LineArray& la, bool selected);
    // hearAtSeconds: when the cue must be heard, on CueClockSeconds(); 0 or a
    // time already past plays it as soon as possible.
    void PlayCue(CueSound cue, bool stopFirst, double hearAtSeconds = 0);
    // Cues handed over for a moment still to come are not to sound after all.
    void CancelScheduledCues();

    // The song model.
    SongLines lines;
    std::unique_ptr<Tempo> mTempo;
    std::filesystem::path beatsFile;
    // The beat file as this window last read or wrote it.
    FileFingerprint mBeatsOnDisk;
    bool modified = false;
    // What the song files hold that the author may not have meant, and what
    // the next save will not keep of the beat file as read; told once, when
    // the rows are first built.
    QString mLoadReport;

    // The editing state.
    std::string difficultyLevels;
    bool mInternalChange = false;
    int64_t playerPosLine = 0;
    LineArray* selectedLines = nullptr;

    // The timeline is built once both the load timer has fired and the
    // player knows the song's duration, whichever comes last.
    bool mLoadTimerFired = false;
    bool mDurationKnown = false;
    bool mTimelineBuilt = false;
    bool mLoadFailed = false;

    QWidget* mClient = nullptr;
    AnchoredLayout* mLayout = nullptr;
    QMenuBar* mMenuBar = nullptr;

    std::array<QLabel*, 2> mLabelTxt{};
    CustomClipListbox* mTimelineLst = nullptr;
    QTimer* mPlayerPosTimer = nullptr;
    QFrame* mPlayerPosBackground = nullptr;
    MouseLabel* mPlayerPosTxt = nullptr;
    QTimer* mLoadTimer = nullptr;
    std::array<TargetButton*, 15> mTargetBtn{};
    QLineEdit* mCommentFld = nullptr;
    QLabel* mLabel1 = nullptr;
    std::array<QToolButton*, 4> mDifficultyBtn{};
    QToolButton* mBPMBtn = nullptr;
    QCheckBox* mTargetSoundsChk = nullptr;
    QCheckBox* mMetronomeChk = nullptr;
    QLabel* mBPMTxt = nullptr;
    PlayerStrip* mMoviePlayer1 = nullptr;
    Canvas* mIntensityGraph = nullptr;

    PositionSmoother mSmoother;
    CueScheduler mCueScheduler;
};
