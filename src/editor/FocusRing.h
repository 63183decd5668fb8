#pragma once
// A focus mark for a control whose style draws none (the timeline list, the
// player strip): a ring in the highlight colour along the control's edges
// while it has the keyboard focus.
//
// The ring is a transparent child laid over the whole control, above its own
// children, and takes no mouse or keyboard input.
#include <QWidget>

class FocusRing : public QWidget {
    Q_OBJECT
public:
    // Made a child of control, which owns it.
    explicit FocusRing(QWidget* control);

    static constexpr int Width = 2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* control;
};
