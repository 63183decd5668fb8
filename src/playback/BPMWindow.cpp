#include "BPMWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "AnchoredLayout.h"
#include "CueOutput.h"
#include "MainMenuBar.h"
#include "PlayerStrip.h"
#include "Text.h"

namespace {

constexpr int DesignWidth = 600;
constexpr int DesignHeight = 152;

// The estimator that is open; cleared as soon as it closes, so that a BPM
// button pressed before the closed window is actually deleted gets a new one.
QPointer<BPMWindow> openEstimator;

bool IsModifierOnly(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

// Control characters ("\r" from Return, "\t", "\x1b", "\x01" from Ctrl+A)
// would break the tap log's lines or be unreadable in it.
bool IsPrintable(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return false;
    }
    return true;
}

bool HasCommandModifier(const QKeyEvent* event)
{
    return event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

}  // namespace

BPMWindow* BPMWindow::Instance()
{
    if (!openEstimator) {
        openEstimator = new BPMWindow();
        openEstimator->show();
    }
    return openEstimator;
}

BPMWindow::BPMWindow() : QWidget(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose);
    CueOutput::Hold(this);
    ChooseLogFile = [this] {
        return QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(TapLog::kDefaultFileName),
                                            QString(), nullptr, QFileDialog::DontUseNativeDialog);
    };
    Layout();
    CreateControls();
}

// Out of line: the tap log's file type is complete only here.
BPMWindow::~BPMWindow() = default;

void BPMWindow::Layout()
{
    setWindowTitle(QStringLiteral("BPM Estimator"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    // The shared menu bar, so that File > Open works while the estimator is
    // in front; the controls live in the client area below it.
    QMenuBar* bar = MainMenuBar::Instance().CreateMenuBar(this);
    mClient = new QWidget(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setMenuBar(bar);
    column->addWidget(mClient);
    mClient->setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(DesignWidth, DesignHeight + bar->sizeHint().height());
    mLayout = new AnchoredLayout(mClient, QSize(DesignWidth, DesignHeight));
}

void BPMWindow::CreateControls()
{
    _CreateControls0();
}

void BPMWindow::_CreateControls0()
{
    using A = AnchoredLayout;

    mMoviePlayer1 = new PlayerStrip(mClient);
    mMoviePlayer1->setObjectName(QStringLiteral("MoviePlayer1"));
    mLayout->Place(mMoviePlayer1, 0, 0, 600, 24, A::L | A::T | A::R);
    FilterKeysOf(mMoviePlayer1);
    for (QWidget* part : mMoviePlayer1->findChildren<QWidget*>())
        FilterKeysOf(part);

    mLabel1 = new QLabel(QStringLiteral("Play the music.\nPress any key to the beat."), mClient);
    mLabel1->setObjectName(QStringLiteral("Label1"));
    mLabel1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mLabel1->setWordWrap(true);
    mLayout->Place(mLabel1, 20, 36, 264, 60, A::L | A::T);

    // Text size 16 is meant in design pixels, so that it fits the 20-pixel row.
    QFont large = font();
    large.setPixelSize(16);

    mLabel2 = new QLabel(QStringLiteral("BPM:"), mClient);
    mLabel2->setObjectName(QStringLiteral("Label2"));
    mLabel2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mLabel2->setFont(large);
    mLayout->Place(mLabel2, 345, 56, 100, 20, A::L | A::T);

    mBPMText = new QLabel(QStringLiteral("-"), mClient);
    mBPMText->setObjectName(QStringLiteral("BPMText"));
    mBPMText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mBPMText->setFont(large);
    mLayout->Place(mBPMText, 457, 56, 100, 20, A::L | A::T);

    mPushButton1 = new QPushButton(QStringLiteral("To CSV..."), mClient);
    mPushButton1->setObjectName(QStringLiteral("PushButton1"));
    mPushButton1->setAutoDefault(false);
    mPushButton1->setDefault(false);
    mLayout->Place(mPushButton1, 20, 108, 80, 20, A::L | A::T);
    // A focused button would take Space as a click and arrows as focus moves;
    // here every key is a tap.
    FilterKeysOf(mPushButton1);
    connect(mPushButton1, &QPushButton::clicked, this, &BPMWindow::PushButton1_Action);

    setTabOrder(mMoviePlayer1, mPushButton1);
}

void BPMWindow::FilterKeysOf(QWidget* control)
{
    control->installEventFilter(this);
}

void BPMWindow::ShowForSong(const PlayerStrip* songPlayer)
{
    if (songPlayer)
        mMoviePlayer1->ShareMovie(songPlayer);
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

QString BPMWindow::LogPath() const
{
    return outStream ? outStream->fileName() : QString();
}

QString BPMWindow::KeyText(const QKeyEvent* event)
{
    // Holding a key down is one tap, not a burst of taps at the repeat rate.
    if (event->isAutoRepeat() || IsModifierOnly(event->key()))
        return {};
    if (IsPrintable(event->text()))
        return event->text();
    const QString name = QKeySequence(event->keyCombination()).toString(QKeySequence::PortableText);
    if (!name.isEmpty())
        return name;
    return QStringLiteral("Key 0x%1").arg(event->key(), 0, 16);
}

bool BPMWindow::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
        // Before the base class, which would take Tab for a focus move.
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    case QEvent::ShortcutOverride: {
        // Plain keys are taps even where an application shortcut uses them;
        // commands with Ctrl, Alt or Meta keep working.
        auto* key = static_cast<QKeyEvent*>(e);
        if (!HasCommandModifier(key) && !KeyText(key).isEmpty()) {
            e->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(e);
}

void BPMWindow::keyPressEvent(QKeyEvent* e)
{
    const QString key = KeyText(e);
    if (key.isEmpty() || !Event_KeyDown(key)) {
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

bool BPMWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    const QString key = KeyText(static_cast<QKeyEvent*>(e));
    if (key.isEmpty())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool onPlayer = widget && (widget == mMoviePlayer1 || mMoviePlayer1->isAncestorOf(widget));
    const bool consumed = onPlayer ? MoviePlayer1_KeyDown(key) : Event_KeyDown(key);
    if (consumed)
        e->accept();
    return consumed;
}

void BPMWindow::closeEvent(QCloseEvent* e)
{
    if (openEstimator == this)
        openEstimator = nullptr;
    // The log is complete once the window is gone from the screen, not only
    // once the deferred deletion has run.
    outStream.reset();
    e->accept();
}

bool BPMWindow::MoviePlayer1_KeyDown(const QString& key)
{
    Sample(key);
    return true;
}

bool BPMWindow::Event_KeyDown(const QString& key)
{
    Sample(key);
    return true;
}

void BPMWindow::Sample(const QString& key)
{
    const double t = mMoviePlayer1->Position();
    mSampleTimes.Tap(t);
    if (outStream && !WriteLogLine(*outStream, TapLog::Line(t, key.toStdString()))) {
        // Stop at the first lost line rather than leave a log with holes.
        const QString path = outStream->fileName();
        const QString reason = outStream->errorString();
        outStream.reset();
        ReportLogFailure(path, reason, true);
    }
    Recalculate();
}

void BPMWindow::Recalculate()
{
    mBPMText->setText(QString::fromStdString(mSampleTimes.Text()));
}

void BPMWindow::PushButton1_Action()
{
    const QString path = ChooseLogFile ? ChooseLogFile() : QString();
    if (path.isEmpty())
        return;
    auto log = std::make_unique<QFile>(path);
    if (!log->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ReportLogFailure(path, log->errorString(), false);
        return;
    }
    if (!WriteLogLine(*log, TapLog::kHeader)) {
        ReportLogFailure(path, log->errorString(), false);
        return;
    }
    // The previous log, if any, is closed here.
    outStream = std::move(log);
}

bool BPMWindow::WriteLogLine(QFile& log, const std::string& line)
{
    const std::string text = line + Text::EndOfLine;
    // Pushed out at once: a log that is only written at its end would be lost
    // with everything in it if the program died first.
    return log.write(text.data(), qint64(text.size())) == qint64(text.size()) && log.flush();
}

void BPMWindow::ReportLogFailure(const QString& path, const QString& reason, bool stopped)
{
    QString message = stopped ? tr("The tap log \"%1\" could not be written: %2\n\nLater taps are not logged.")
                              : tr("The tap log \"%1\" could not be created: %2");
    message = message.arg(QDir::toNativeSeparators(path), reason);
    if (!stopped && outStream)
        message += tr("\n\nThe taps are still logged to \"%1\".").arg(QDir::toNativeSeparators(outStream->fileName()));
    QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    box.exec();
}
