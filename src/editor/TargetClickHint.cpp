#include "TargetClickHint.h"

#include <QPixmap>
#include <QString>

namespace {

struct State {
    QPixmap* pic = nullptr;
    QString picturePathOverride;
};

// Never destroyed: a pixmap must not outlive the QApplication in a static
// destructor, and it is meant to last for the run anyway.
State& TheState()
{
    static State* state = new State;
    return *state;
}

}  // namespace

// The picture is compiled into the static library that holds this file; the
// linker keeps the resource's object file only when something refers to it.
static void InitResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}

const QPixmap* TargetClickHint()
{
    State& state = TheState();
    if (!state.pic) {
        InitResources();
        const QString path = state.picturePathOverride.isEmpty() ? QStringLiteral(":/TargetClickHint.png")
                                                                 : state.picturePathOverride;
        QPixmap pixmap(path);
        if (!pixmap.isNull())
            state.pic = new QPixmap(pixmap);
    }
    return state.pic;
}

namespace TargetClickHintTesting {

void SetPicturePath(const QString& path) { TheState().picturePathOverride = path; }

void Reset()
{
    State& state = TheState();
    delete state.pic;
    state.pic = nullptr;
}

}  // namespace TargetClickHintTesting
