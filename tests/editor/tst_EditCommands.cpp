// Cut, Copy, Paste and Delete through every route, the subdivision commands,
// the close prompt, quitting, and the timeline's own painting.
#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "BPMWindow.h"
#include "CommandDispatch.h"
#include "CustomClipListbox.h"
#include "MainMenuBar.h"
#include "MainWindow.h"
#include "SongFiles.h"
#include "TargetButton.h"
#include "TestSupport.h"

namespace {
const QByteArray kHeader = "Measure,Beat,Levels,Event Type,Position,Rotation,Details,Comment\n";

void selectKeys(MainWindow& w, std::initializer_list<int64_t> keys)
{
    w.TimelineLst()->SetListIndex(-1);
    for (int64_t key : keys)
        w.TimelineLst()->SetSelected(static_cast<int>(w.RowForBeat100(key)), true);
}

QString clipboard()
{
    return QGuiApplication::clipboard()->text();
}

QRgb pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}
}  // namespace

class TestEditCommands : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    int songs = 0;

    // Rows of beat 4 (no lines) and 4.5 (a Slice for 12 at position 3, rotation 90), 8 s at 120 BPM.
    MainWindow* openSong(const QByteArray& beats = kHeader + "2,1.5,12,Slice,3,90,,\n")
    {
        return TestSupport::OpenSongWindow<MainWindow>(
            TestSupport::MakeSong(dir.path(), QString("Edit%1").arg(++songs), 8.0, "bpm: 120\n", beats));
    }

    static void discard(MainWindow* w) { TestSupport::CloseDiscarding(w); }

    // As openSong, answering OK to a message about the file at opening,
    // should one come.
    MainWindow* openSongAnsweringAnyNotice(const QByteArray& beats)
    {
        TestSupport::AnswerNextModal(
            [](QWidget* m) { TestSupport::PressButton(m, "", nullptr, nullptr, QMessageBox::Ok); });
        MainWindow* w = openSong(beats);
        qDeleteAll(TestSupport::ModalAnswerers()->children());
        return w;
    }

    // Runs a command that may tell something in a message box; returns the
    // message's text and details ("" when none came), after pressing OK.
    static QString answering(const std::function<void()>& command)
    {
        QString text, informative;
        TestSupport::AnswerNextModal([&](QWidget* m) {
            TestSupport::PressButton(m, "", &text, &informative, QMessageBox::Ok);
        });
        command();
        qDeleteAll(TestSupport::ModalAnswerers()->children());
        return text.isEmpty() ? QString() : text + "\n" + informative;
    }

    static QByteArray savedFile(MainWindow* w)
    {
        if (!w->DoSave())
            return "(not saved)";
        QFile file(QString::fromStdString(w->BeatsFile().string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(not read)");
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void cleanup() { TestSupport::CloseEveryWindow(); }

    void copyGivesTheClipboardTextThroughEveryRoute()
    {
        MainWindow* w = openSong();
        QVERIFY(w);
        const QString expected = "2,1,,,0,0,,\n2,1.5,12,Slice,3,90,,";

        // The list focused: its own handler.
        w->TimelineLst()->setFocus();
        selectKeys(*w, {400, 450});
        QGuiApplication::clipboard()->clear();
        QVERIFY(CommandDispatch::Dispatch("EditCopy", w));
        QCOMPARE(clipboard(), expected);

        // A level toggle focused: the window's handler does the same.
        w->DifficultyBtn(0)->setFocus();
        QGuiApplication::clipboard()->clear();
        QVERIFY(CommandDispatch::Dispatch("EditCopy", w));
        QCOMPARE(clipboard(), expected);

        // The contextual menu.
        QGuiApplication::clipboard()->clear();
        QMenu menu;
        QVERIFY(w->TimelineLst_ConstructContextualMenu(menu, 0, 0));
        QStringList texts;
        for (QAction* a : menu.actions())
            texts << (a->isSeparator() ? QString("-") : a->text());
        QCOMPARE(texts, QStringList({"Cut", "Copy", "Clear", "-", "Eigth Note (1/2 Beat)", "Triplets (1/3 Beat)",
                                     "16th Notes (1/4 Beat)"}));
        QVERIFY(w->TimelineLst_ContextualMenuAction(menu.actions().at(1)));
        QCOMPARE(clipboard(), expected);
        QVERIFY(!w->Modified());

        // Nothing selected: no menu, nothing copied.
        w->TimelineLst()->SetListIndex(-1);
        QMenu none;
        QVERIFY(!w->TimelineLst_ConstructContextualMenu(none, 0, 0));
        QGuiApplication::clipboard()->setText("kept");
        QVERIFY(CommandDispatch::Dispatch("EditCopy", w));
        QCOMPARE(clipboard(), QString("kept"));
        discard(w);
    }

    void deleteAndCutRemoveOnlyTheCurrentLevels()
    {
        MainWindow* w = openSong(kHeader + "2,1,1234,Bash,6,0,,\n2,2,12,Slice,1,0,,\n");
        QVERIFY(w);
        QTest::mouseClick(w->DifficultyBtn(0), Qt::LeftButton);  // level 1 only
        selectKeys(*w, {400});

        // Backspace on the list.
        w->TimelineLst()->setFocus();
        QTest::keyClick(w->TimelineLst(), Qt::Key_Backspace);
        QCOMPARE(w->Lines().at(400).Items[0].Levels, std::string("234"));
        QVERIFY(w->Modified());

        // Cut through the window's handler (the comment field does not hold the focus).
        selectKeys(*w, {500});
        w->DifficultyBtn(1)->setFocus();
        QVERIFY(CommandDispatch::Dispatch("EditCut", w));
        QCOMPARE(clipboard(), QString("2,2,12,Slice,1,0,,"));
        QCOMPARE(w->Lines().at(500).Items[0].Levels, std::string("2"));
        QCOMPARE(w->TimelineLst()->ListIndex(), static_cast<int>(w->RowForBeat100(500)));  // selection kept

        // Delete with no row selected changes nothing, and the key is still taken.
        w->TimelineLst()->SetListIndex(-1);
        QVERIFY(w->TimelineLst_KeyDown(QString(QChar(127))));
        QVERIFY(!w->TimelineLst_KeyDown("a"));
        discard(w);
    }

    void theCommentFieldKeepsTheEditCommandsForItsText()
    {
        MainWindow* w = openSong(kHeader + "2,1,1234,Bash,6,0,,note\n");
        QVERIFY(w);
        selectKeys(*w, {400});
        w->CommentFld()->setFocus();
        w->CommentFld()->selectAll();
        QGuiApplication::clipboard()->clear();
        QVERIFY(CommandDispatch::Dispatch("EditCopy", w));
        QCOMPARE(clipboard(), QString("note"));
        QVERIFY(CommandDispatch::Dispatch("EditClear", w));
        QVERIFY(w->CommentFld()->text().isEmpty());
        QCOMPARE(w->Lines().at(400).Items[0].Levels, std::string("1234"));  // the beat keeps its target
        discard(w);
    }

    void pasteLandsOnTheSelectedRowAndSelectsTheRange()
    {
        MainWindow* w = openSong(kHeader + "3,3,1234,Bash,2,0,,\n3,3.5,1234,Bash,2,0,,old\n");
        QVERIFY(w);
        QGuiApplication::clipboard()->setText("2,1,,,0,0,,\r\n2,1.5,12,Slice,3,90,,\r\n");
        w->TimelineLst()->SetScrollPosition(2);
        selectKeys(*w, {1000});
        QVERIFY(CommandDispatch::Dispatch("EditPaste", w));
        // The range 1000..1050 lost the current levels, then took the lines.
        const LineArray& at1050 = w->Lines().at(1050);
        QCOMPARE(at1050.Items.size(), size_t(1));  // the old Bash lost every level and was cleaned away
        QCOMPARE(at1050.Items[0].EventType, std::string("Slice"));
        QCOMPARE(at1050.Items[0].Levels, std::string("12"));
        QCOMPARE(at1050.Items[0].Measure, int64_t(3));
        QCOMPARE(at1050.Items[0].BeatInMeasure, 3.5);
        QVERIFY(w->Lines().at(1000).Items.size() == 1);  // the anchor line (the Bash lost all levels)
        QVERIFY(w->Modified());
        QVERIFY(w->TimelineLst()->Selected(static_cast<int>(w->RowForBeat100(1000))));
        QVERIFY(w->TimelineLst()->Selected(static_cast<int>(w->RowForBeat100(1050))));
        QVERIFY(!w->TimelineLst()->Selected(static_cast<int>(w->RowForBeat100(1100))));
        QCOMPARE(w->TimelineLst()->ScrollPosition(), 2);
        QVERIFY(w->SelectedLines() == &w->Lines().at(1000));  // the panel follows the selection
        discard(w);
    }

    // The reader keeps bytes that are not UTF-8 as they are, and lines of
    // event types that the game does not know; a Cut and Paste must too,
    // though the plain text on the clipboard cannot hold those bytes, and
    // plain text may not name such event types.
    void cutAndPasteKeepEveryByteOfEveryField()
    {
        const QByteArray latin1 =
            "2,1,12,Slice,3,90,caf\xE9 \xFF\xFE,d\xE9j\xE0 vu\n2,1,34,Bash,8,0,\x80\x81,\n2,1,4,Kick,5,0,,\n";
        const QByteArray original = kHeader + "1,1,1234,Bash,6,0,,Intro\n" + latin1 + "3,1,1234,Throw,14,0,,\n";
        MainWindow* w = openSong(original);
        QVERIFY(w);
        w->TimelineLst()->setFocus();
        selectKeys(*w, {400});
        QVERIFY(CommandDispatch::Dispatch("EditCut", w));
        QVERIFY(w->Lines().at(400).Items[0].Levels.empty());
        // Other programs still get the text.
        QVERIFY2(clipboard().startsWith("2,1,12,Slice,3,90,caf"), qPrintable(clipboard()));

        // Back where it was: the file is as it was, byte for byte.
        QString refused;
        TestSupport::AnswerNextModal(
            [&refused](QWidget* m) { TestSupport::PressButton(m, "", nullptr, &refused, QMessageBox::Ok); });
        QVERIFY(CommandDispatch::Dispatch("EditPaste", w));
        qDeleteAll(TestSupport::ModalAnswerers()->children());  // no message came: stop waiting for one
        QCOMPARE(refused, QString());
        QVERIFY(w->DoSave());
        QFile file(QString::fromStdString(w->BeatsFile().string()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), original);
        file.close();

        // And once more, four beats on.
        selectKeys(*w, {1200});
        QVERIFY(CommandDispatch::Dispatch("EditPaste", w));
        QVERIFY(w->DoSave());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), original + QByteArray(latin1).replace("2,1,", "4,1,"));
        discard(w);
    }

    void pasteOfNothingChangesNothing()
    {
        MainWindow* w = openSong();
        QVERIFY(w);
        const auto before = TestSupport::RowKeys(*w);
        QGuiApplication::clipboard()->setText(" \r\n\t");
        QVERIFY(w->TimelineLst_Paste());
        QVERIFY(!w->Modified());
        QCOMPARE(TestSupport::RowKeys(*w), before);
        discard(w);
    }

    void pasteOfTextThatIsNotBeatLinesChangesNothingAndSaysWhy()
    {
        // Row 1-1 holds a Bash with its comment; more follows.
        MainWindow* w = openSong(kHeader + "1,1,1234,Bash,6,0,,Intro\n2,1.5,12,Slice,3,90,,\n4,4,1,Throw,14,0,,\n");
        QVERIFY(w);
        auto model = [w] {
            QStringList out;
            for (const auto& [key, lineArray] : w->Lines())
                for (const BeatLine& line : lineArray.Items)
                    out << QString::number(key) + ": " + QString::fromStdString(line.Save());
            return out;
        };
        const QStringList before = model();
        const auto rows = TestSupport::RowKeys(*w);
        w->TimelineLst()->setFocus();
        const struct {
            QString text;
            QString why;
        } cases[] = {
            {"intro\n32 bars then drop", "Line 1, \"intro\", has only 1 field"},
            {"https://example.com/song?id=3,4", "Line 1, \"https://example.com/song?id=3,4\", has only 2 fields"},
            {"1,2\n9,4", "Line 1, \"1,2\", has only 2 fields"},
            {"2024,1,5\n2024,3,7", "Line 1, \"2024,1,5\", has only 3 fields"},
            {"10,20,30", "Line 1, \"10,20,30\", has only 3 fields"},
            {"2,1,1234,Bash,3,0,,\n2,2,1234,Kick,3,0,,", "Line 2, \"2,2,1234,Kick,3,0,,\", has the event type"},
        };
        for (const auto& c : cases) {
            selectKeys(*w, {0});
            QGuiApplication::clipboard()->setText(c.text);
            QString text, informative;
            TestSupport::AnswerNextModal([&](QWidget* m) {
                TestSupport::PressButton(m, "", &text, &informative, QMessageBox::Ok);
            });
            QVERIFY(CommandDispatch::Dispatch("EditPaste", w));
            QCOMPARE(text, QString("Nothing was pasted: the clipboard does not hold lines of a beat file."));
            QVERIFY2(informative.startsWith(c.why), qPrintable(informative));
            QCOMPARE(model(), before);
            QVERIFY(!w->Modified());
            QCOMPARE(TestSupport::RowKeys(*w), rows);
            QCOMPARE(w->TimelineLst()->ListIndex(), 0);
        }
        discard(w);
    }

    void pasteOfMoreLinesThanTheSongCanHoldChangesNothingAndSaysWhy()
    {
        // With the three lines of the song, one line too many.
        MainWindow* w = openSong(kHeader + "1,1,1234,Bash,6,0,,Intro\n2,1.5,12,Slice,3,90,,\n4,4,1,Throw,14,0,,\n");
        QVERIFY(w);
        const std::vector<int64_t> rows = TestSupport::RowKeys(*w);
        QString lines;
        for (size_t n = 0; n + 2 < MaxSongLines; ++n)
            lines += "3,1,1,Bash,1,0,,\n";
        w->TimelineLst()->setFocus();
        selectKeys(*w, {0});
        QGuiApplication::clipboard()->setText(lines);
        QString text, informative;
        TestSupport::AnswerNextModal([&](QWidget* m) {
            TestSupport::PressButton(m, "", &text, &informative, QMessageBox::Ok);
        });
        QVERIFY(CommandDispatch::Dispatch("EditPaste", w));
        QCOMPARE(text, QString("Nothing was pasted: the song cannot hold so many lines."));
        QCOMPARE(informative, QString("With the lines of the clipboard, the song would hold 200,001 lines, more than "
                                      "the 200,000 that a song can hold."));
        QCOMPARE(LineCount(w->Lines()), size_t(3));
        QVERIFY(!w->Modified());
        QCOMPARE(TestSupport::RowKeys(*w), rows);
        discard(w);
    }

    void subdivisionCommandsRearrangeTheRowsOfOneBeat()
    {
        MainWindow* w = openSong();
        QVERIFY(w);
        selectKeys(*w, {350});
        QAction triplets("Triplets (1/3 Beat)");
        w->TimelineLst_ContextualMenuAction(&triplets);
        std::vector<int64_t> keys = TestSupport::RowKeys(*w);
        const auto at300 = std::find(keys.begin(), keys.end(), 300);
        QCOMPARE(std::vector<int64_t>(at300, at300 + 4), (std::vector<int64_t>{300, 333, 366, 400}));
        QVERIFY(!w->Modified());
        w->ReloadTimeline();
        keys = TestSupport::RowKeys(*w);
        const auto again = std::find(keys.begin(), keys.end(), 300);
        QCOMPARE(std::vector<int64_t>(again, again + 3), (std::vector<int64_t>{300, 350, 400}));
        discard(w);
    }

    // The panel shows the first selected row as it is after the command; a
    // stale panel would let a press on a cell that looks empty overwrite a
    // target the author never saw.
    void everyCommandLeavesThePanelOnTheFirstSelectedRow_data()
    {
        QTest::addColumn<QList<int>>("selected");  // beat keys
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("shownKey");  // the row the panel then holds; -1: none
        QTest::addColumn<QString>("cells");  // the fifteen cells, by the first letter of their type
        QTest::addColumn<QString>("comment");
        QTest::newRow("triplets remove the first selected row")
            << QList<int>{50, 100} << "Triplets (1/3 Beat)" << 100 << ".....S........." << "turn";
        // The comment stays on the row's level-less lines until the next save.
        QTest::newRow("delete") << QList<int>{500} << "Delete" << 500 << "..............." << "pair";
        QTest::newRow("cut") << QList<int>{500, 550} << "Cut" << 500 << "..............." << "pair";
        QTest::newRow("clear from the contextual menu") << QList<int>{800} << "Clear" << 800 << "..............." << "";
        QTest::newRow("paste") << QList<int>{500} << "Paste" << 500 << ".............T." << "";
        QTest::newRow("no row left selected") << QList<int>{100} << "Select none" << -1 << "..............." << "";
    }

    void everyCommandLeavesThePanelOnTheFirstSelectedRow()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QString, command);
        QFETCH(int, shownKey);
        QFETCH(QString, cells);
        QFETCH(QString, comment);
        MainWindow* w = openSong(kHeader + "1,2,1234,Slice,6,90,,turn\n2,2,1234,Slice,1,0,,pair\n2,2,1234,Slice,2,0,,\n"
                                           "3,1,12,Bash,3,0,,\n");
        QVERIFY(w);
        CustomClipListbox* list = w->TimelineLst();
        list->SetListIndex(-1);
        for (int key : selected)
            list->SetSelected(static_cast<int>(w->RowForBeat100(key)), true);
        QCOMPARE(list->RowTag(list->ListIndex()), int64_t(selected.first()));
        QGuiApplication::clipboard()->setText("1,1,1234,Throw,14,0,,");

        if (command == "Delete") {
            QVERIFY(w->TimelineLst_KeyDown(QString(QChar(127))));
        } else if (command == "Cut") {
            QVERIFY(w->_EditCut_Action());
        } else if (command == "Paste") {
            QVERIFY(w->_EditPaste_Action());
        } else if (command == "Select none") {
            list->SetListIndex(-1);
        } else {
            QAction item(command);
            w->TimelineLst_ContextualMenuAction(&item);
        }

        const int first = list->ListIndex();
        QCOMPARE(first < 0 ? -1 : list->RowTag(first), int64_t(shownKey));
        QVERIFY(w->SelectedLines() == (first < 0 ? nullptr : &w->Lines().at(shownKey)));
        QString shown;
        for (int i = 0; i < 15; ++i)
            shown += w->TargetBtn(i)->TargetType().isEmpty() ? QChar('.') : w->TargetBtn(i)->TargetType().at(0);
        QCOMPARE(shown, cells);
        QCOMPARE(w->CommentFld()->text(), comment);
        discard(w);
    }

    // A hand-made triplet at beat 1.667 and an eighth at 2.125 have no row;
    // the range commands take them with the row above them.
    void linesBetweenRowsStayAndTravelWithTheirRows()
    {
        const QByteArray measure1 = "1,1,1234,Bash,6,0,,Intro\n1,2.667,1234,Slice,2,90,,\n1,3.125,12,Bash,3,0,,\n";
        const QByteArray original = kHeader + measure1 + "2,1,1234,Throw,14,0,,\n";
        MainWindow* w = openSongAnsweringAnyNotice(original);
        QVERIFY(w);
        QCOMPARE(w->RowForBeat100(167), int64_t(-1));
        w->TimelineLst()->setFocus();
        const auto selectMeasure1 = [w] { selectKeys(*w, {0, 50, 100, 150, 200, 250, 300, 350}); };
        const QString told = "2 pasted lines lie at beats that no row shows.\nThey are kept and saved with the "
                             "song, and a Cut, Copy or Delete of the row above takes them along, but the timeline "
                             "cannot show them: measure %1, beat 2.667; measure %1, beat 3.125.";

        // Copy of measure 1, pasted on its own first row: nothing changes.
        selectMeasure1();
        QVERIFY(CommandDispatch::Dispatch("EditCopy", w));
        QVERIFY2(clipboard().contains("1,2.667,1234,Slice,2,90,,"), qPrintable(clipboard()));
        selectKeys(*w, {0});
        QCOMPARE(answering([w] { QVERIFY(CommandDispatch::Dispatch("EditPaste", w)); }), told.arg(1));
        QCOMPARE(w->TimelineLst()->ListIndex(), 0);  // the pasted range is selected
        QVERIFY(w->TimelineLst()->Selected(static_cast<int>(w->RowForBeat100(350))));
        QVERIFY(!w->TimelineLst()->Selected(static_cast<int>(w->RowForBeat100(400))));
        QCOMPARE(savedFile(w), original);

        // Cut of measure 1, pasted on measure 3: every line of it moves.
        selectMeasure1();
        QVERIFY(CommandDispatch::Dispatch("EditCut", w));
        selectKeys(*w, {800});
        QCOMPARE(answering([w] { QVERIFY(CommandDispatch::Dispatch("EditPaste", w)); }), told.arg(3));
        QCOMPARE(savedFile(w), kHeader + "2,1,1234,Throw,14,0,,\n3,1,1234,Bash,6,0,,Intro\n3,2.667,1234,Slice,2,90,,\n"
                                         "3,3.125,12,Bash,3,0,,\n");
        discard(w);
    }

    // 10,000 beats at 6000 BPM: a paste over all 20,000 rows selects them
    // at once; one by one, each selection read every range before it, and
    // the window froze for a minute.
    void aPasteOverThousandsOfRowsSelectsThemAtOnce()
    {
        MainWindow* w = TestSupport::OpenSongWindow<MainWindow>(
            TestSupport::MakeSong(dir.path(), "Long", 100.0, "bpm: 6000\n", kHeader));
        QVERIFY(w);
        CustomClipListbox* list = w->TimelineLst();
        QCOMPARE(list->ListCount(), 20002);
        selectKeys(*w, {0});
        QGuiApplication::clipboard()->setText("1,1,1234,Bash,1,0,,\n2500,4,1234,Bash,2,0,,");
        QSignalSpy changes(list, &CustomClipListbox::Change);
        QVERIFY(CommandDispatch::Dispatch("EditPaste", w));
        const int last = static_cast<int>(w->RowForBeat100(999900));
        QCOMPARE(last, 19998);
        QCOMPARE(list->ListIndex(), 0);
        QVERIFY(list->Selected(10000) && list->Selected(last) && !list->Selected(last + 1));
        QVERIFY(w->SelectedLines() == &w->Lines().at(0));
        QCOMPARE(changes.count(), 2);  // the selection cleared, then the range selected
        discard(w);
    }

    // Copy is all that a read-only comment field can do with its text.
    void aReadOnlyCommentWithTextSelectedCanOnlyBeCopied()
    {
        MainWindow* w = openSong(kHeader + "2,1,1234,Bash,6,0,,note\n");
        QVERIFY(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The target deleted, the comment stays on the row until the next
        // save, in a field that no longer takes text.
        w->TimelineLst()->setFocus();
        selectKeys(*w, {400});
        QVERIFY(w->TimelineLst_KeyDown(QString(QChar(127))));
        QLineEdit* field = w->CommentFld();
        QVERIFY(field->isReadOnly());
        QCOMPARE(field->text(), QString("note"));
        field->setFocus();
        field->selectAll();
        emit MainMenuBar::Instance().EditMenu()->aboutToShow();
        QCOMPARE(TestSupport::EnabledMenuItems(),
                 (QStringList{"FileClose", "FileSave", "FileQuit", "EditCopy", "EditSelectAll"}));
        QGuiApplication::clipboard()->clear();
        QVERIFY(CommandDispatch::Dispatch("EditCopy", w));
        QCOMPARE(clipboard(), QString("note"));
        discard(w);
    }

    void theListEnablesItsMenuItems()
    {
        MainWindow* w = openSong();
        QVERIFY(w);
        w->activateWindow();
        w->TimelineLst()->setFocus();
        selectKeys(*w, {400});
        w->EditCut()->setEnabled(false);
        w->EditCopy()->setEnabled(false);
        w->EditClear()->setEnabled(false);
        w->TimelineLst_EnableMenuItems();
        QVERIFY(w->EditCut()->isEnabled() && w->EditCopy()->isEnabled() && w->EditClear()->isEnabled());
        discard(w);
    }

    void menuItemsAreEnabledOnlyWhereAHandlerTakesThem()
    {
        MainMenuBar& bar = MainMenuBar::Instance();
        const auto enabled = [] { return TestSupport::EnabledMenuItems(); };
        const auto showEditMenu = [&bar] { emit bar.EditMenu()->aboutToShow(); };
        const QStringList windowItems = {"FileClose", "FileSave", "FileQuit", "EditCut", "EditCopy", "EditPaste",
                                         "EditClear"};
        QStringList withUndo = windowItems;
        withUndo.insert(3, "EditUndo");
        MainWindow* w = openSong(kHeader + "2,1,1234,Bash,6,0,,note\n1,1,1,Bash,1,0,,\n");
        QVERIFY(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->TimelineLst()->setFocus();
        selectKeys(*w, {400});

        // Nothing takes Undo or Select All in the list; Ctrl+A selects no rows.
        QCOMPARE(enabled(), windowItems);
        QTest::keyClick(w->TimelineLst(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(w->TimelineLst()->ListIndex(), w->RowForBeat100(400));
        QVERIFY(!w->TimelineLst()->Selected(0));

        // The comment field takes Select All, and Undo once there is typing to
        // undo; what would leave its text as it is shows disabled: Cut, Copy
        // and Delete without a selection.
        const QStringList fieldItems = {"FileClose", "FileSave", "FileQuit", "EditPaste", "EditSelectAll"};
        QStringList fieldWithUndo = fieldItems;
        fieldWithUndo.insert(3, "EditUndo");
        w->CommentFld()->setFocus();
        QCOMPARE(enabled(), fieldItems);
        w->CommentFld()->end(false);
        QTest::keyClicks(w->CommentFld(), "!");
        QCOMPARE(w->Lines().at(400).Items[0].Comment, std::string("note!"));
        showEditMenu();
        QCOMPARE(enabled(), fieldWithUndo);
        bar.Item("EditUndo")->trigger();
        QCOMPARE(w->CommentFld()->text(), QString("note"));
        QCOMPARE(w->Lines().at(400).Items[0].Comment, std::string("note"));
        bar.Item("EditSelectAll")->trigger();
        QCOMPARE(w->CommentFld()->selectedText(), QString("note"));
        showEditMenu();
        QCOMPARE(enabled(), (QStringList{"FileClose", "FileSave", "FileQuit", "EditCut", "EditCopy", "EditPaste",
                                         "EditClear", "EditSelectAll"}));
        // Another row's comment comes with no history: Undo cannot reach back
        // into the row before.
        QTest::keyClicks(w->CommentFld(), "x");
        selectKeys(*w, {0});
        showEditMenu();
        QVERIFY(!bar.Item("EditUndo")->isEnabled());

        // On a row without a target the field is read-only and empty: none of
        // the Edit items is enabled, and its Paste never reaches the rows.
        selectKeys(*w, {100});
        w->CommentFld()->setFocus();
        QVERIFY(w->CommentFld()->isReadOnly());
        showEditMenu();
        QCOMPARE(enabled(), (QStringList{"FileClose", "FileSave", "FileQuit"}));
        const size_t linesBefore = w->Lines().size();
        QGuiApplication::clipboard()->setText("3,1,1234,Bash,1,0,,");
        QTest::keyClick(w->CommentFld(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->Lines().size(), linesBefore);
        QCOMPARE(w->CommentFld()->text(), QString());

        // With the BPM Estimator in front, nothing of the editor's can be chosen.
        w->BPMBtn()->click();
        QPointer<BPMWindow> estimator = BPMWindow::Instance();
        estimator->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(estimator));
        QCOMPARE(enabled(), QStringList{"FileQuit"});
        showEditMenu();
        QCOMPARE(enabled(), QStringList{"FileQuit"});
        estimator->close();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QVERIFY(bar.Item("FileClose")->isEnabled());
        discard(w);
    }

    void theClosePromptOffersSaveCancelAndDontSave()
    {
        // Cancel keeps the window and its changes; the next close asks again.
        QPointer<MainWindow> w = openSong();
        QVERIFY(w);
        selectKeys(*w, {0});
        QTest::mouseClick(w->TargetBtn(0), Qt::LeftButton, {}, QPoint(30, 30));
        QString text, informative;
        TestSupport::AnswerNextModal([&](QWidget* m) {
            TestSupport::PressButton(m, "", &text, &informative, QMessageBox::Cancel);
        });
        w->close();
        QTest::qWait(50);
        QVERIFY(!w.isNull());
        QVERIFY(w->Modified());
        QCOMPARE(text, QString("Save changes to \"Edit%1-beatdata.csv\"?").arg(songs));
        QCOMPARE(informative, QString("If you don't save, your changes will be lost."));

        // Don't Save closes and leaves the file as it was.
        const QString beatFile = QString::fromStdString(w->BeatsFile().string());
        TestSupport::AnswerNextModal([](QWidget* m) { TestSupport::PressButton(m, "Don't Save"); });
        QVERIFY(CommandDispatch::Dispatch("FileClose", w));
        QTRY_VERIFY(w.isNull());
        QFile f(beatFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("Bash"));

        // Save writes and closes.
        QPointer<MainWindow> s = openSong();
        QVERIFY(s);
        selectKeys(*s, {0});
        QTest::mouseClick(s->TargetBtn(0), Qt::LeftButton, {}, QPoint(30, 30));
        const QString saved = QString::fromStdString(s->BeatsFile().string());
        TestSupport::AnswerNextModal([](QWidget* m) { TestSupport::PressButton(m, "Save"); });
        s->close();
        QTRY_VERIFY(s.isNull());
        QFile g(saved);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QVERIFY(g.readAll().contains("1,1,1234,Bash,1,0,,"));
    }

    void aFailedSaveFromThePromptKeepsTheWindowOpen()
    {
        QPointer<MainWindow> w = openSong();
        QVERIFY(w);
        selectKeys(*w, {0});
        QTest::mouseClick(w->TargetBtn(0), Qt::LeftButton, {}, QPoint(30, 30));
        const QString beatFile = QString::fromStdString(w->BeatsFile().string());
        QFile::remove(beatFile);
        QDir().mkpath(beatFile + "/blocker");
        QString message;
        TestSupport::AnswerNextModal([&message](QWidget* m) {
            TestSupport::PressButton(m, "Save");
            TestSupport::AnswerNextModal([&message](QWidget* m2) {
                TestSupport::PressButton(m2, "", nullptr, &message, QMessageBox::Ok);
            });
        });
        w->close();
        QTRY_VERIFY(!message.isEmpty());
        QTest::qWait(50);
        QVERIFY(!w.isNull());
        QVERIFY(w->Modified());
        QVERIFY2(message.contains(QFileInfo(beatFile).fileName()), qPrintable(message));
        QDir(beatFile).removeRecursively();
        discard(w);
    }

    void quittingAsksEveryModifiedWindowInTurn()
    {
        QPointer<MainWindow> a = openSong();
        QPointer<MainWindow> b = openSong();
        QVERIFY(a && b);
        for (MainWindow* w : {a.data(), b.data()}) {
            selectKeys(*w, {0});
            QTest::mouseClick(w->TargetBtn(0), Qt::LeftButton, {}, QPoint(30, 30));
        }
        // Cancel in the first prompt ends the quit: both stay open.
        int prompts = 0;
        TestSupport::AnswerNextModal([&prompts](QWidget* m) {
            ++prompts;
            TestSupport::PressButton(m, "", nullptr, nullptr, QMessageBox::Cancel);
        });
        QVERIFY(!MainMenuBar::Quit());
        QCOMPARE(prompts, 1);
        QVERIFY(a && b);

        // Don't Save in both: every window closes.
        TestSupport::AnswerNextModal([&prompts](QWidget* m) {
            ++prompts;
            TestSupport::PressButton(m, "Don't Save");
            TestSupport::AnswerNextModal([&prompts](QWidget* m2) {
                ++prompts;
                TestSupport::PressButton(m2, "Don't Save");
            });
        });
        // As the program runs: quitting is decided by the editor windows, not
        // by the last window closing. The next test gets the setting back.
        const bool quitOnLastWindow = QApplication::quitOnLastWindowClosed();
        const auto restore = qScopeGuard([quitOnLastWindow] {
            QApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
        });
        QApplication::setQuitOnLastWindowClosed(false);
        MainMenuBar::Quit();
        QTRY_VERIFY(a.isNull() && b.isNull());
        QCOMPARE(prompts, 3);
    }

    void theTimelinePaintsItsOwnCells()
    {
        MainWindow* w = openSong(kHeader + "1,3,12,Bash,6,0,,\n1,3,12,Slice,1,90,,\n1,3,3,Throw,14,0,,\n");
        QVERIFY(w);
        const int row = static_cast<int>(w->RowForBeat100(200));
        QImage image(133, 24, QImage::Format_RGB32);

        auto paintTargets = [&](bool selected) {
            w->TimelineLst()->SetSelected(row, selected);
            image.fill(Qt::white);
            QPainter g(&image);
            QVERIFY(w->TimelineLst_CellTextPaint(g, row, 2, 0, 0));
        };
        paintTargets(false);
        QCOMPARE(pixel(image, 26, 12), 0x000000u);  // left of the Bash circle (box from (26, 10))
        QCOMPARE(pixel(image, 30, 12), 0x000000u);  // and its right
        QCOMPARE(pixel(image, 25, 6), 0x000000u);   // tip of the Slice arrow, pointing right
        QCOMPARE(pixel(image, 84, 6), 0x000000u);   // plus sign of the Throw at 14
        QCOMPARE(pixel(image, 84, 3), 0x000000u);
        QCOMPARE(pixel(image, 76, 9), 0xCCCCCCu);   // an empty interrupt position: its dash
        paintTargets(true);
        QCOMPARE(pixel(image, 26, 12), 0xFFFFFFu);
        QCOMPARE(pixel(image, 76, 9), 0x444444u);

        // Subdivision Beat text turns grey; whole beats keep the list's colour.
        QPainter g(&image);
        g.setPen(Qt::black);
        QVERIFY(!w->TimelineLst_CellTextPaint(g, 1, 1, 0, 0));  // row of key 50: "1.5"
        QCOMPARE(g.pen().color().rgb() & 0xFFFFFF, 0x808080u);
        g.setPen(Qt::black);
        QVERIFY(!w->TimelineLst_CellTextPaint(g, 2, 1, 0, 0));  // row of key 100: "2"
        QCOMPARE(g.pen().color().rgb() & 0xFFFFFF, 0x000000u);
        g.end();

        // The separator stands above the first row of each measure but the first.
        auto separatorAbove = [&](int r) {
            image.fill(Qt::white);
            QPainter p(&image);
            p.setPen(Qt::black);
            w->TimelineLst_CellBackgroundPaint(p, r, 0);
            p.end();
            return pixel(image, 5, 0) == 0x000000u;
        };
        QVERIFY(!separatorAbove(0));
        QVERIFY(separatorAbove(static_cast<int>(w->RowForBeat100(400))));
        QVERIFY(separatorAbove(static_cast<int>(w->RowForBeat100(800))));
        QVERIFY(!separatorAbove(static_cast<int>(w->RowForBeat100(450))));
        discard(w);
    }
};

QTEST_MAIN(TestEditCommands)
#include "tst_EditCommands.moc"
