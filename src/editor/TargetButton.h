#pragma once
// One owner-drawn cell of the edit panel's target grid. The cell only knows the
// target it shows; it tells the window through Changed() when the mouse (a
// press, a drag or the close box) has changed it. Setting the properties from
// code never raises Changed().
#include <QString>
#include <QWidget>
#include <cstdint>

class QPainter;

class TargetButton : public QWidget {
    Q_OBJECT

public:
    // index: the cell's place in the window's TargetBtn array (position index + 1).
    explicit TargetButton(int index = 0, QWidget* parent = nullptr);

    int Index() const { return mIndex; }

    bool IsInterrupt() const { return mIsInterrupt; }
    void SetIsInterrupt(bool value);
    QString Levels() const { return mLevels; }
    void SetLevels(const QString& value);
    int64_t Rotation() const { return mRotation; }
    void SetRotation(int64_t value);
    QString TargetType() const { return mTargetType; }
    void SetTargetType(const QString& value);

    QSize sizeHint() const override { return QSize(60, 60); }

signals:
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Returns true when the drag and release events of this press are wanted.
    bool Event_MouseDown(int x, int y);
    void Event_MouseDrag(int x, int y);
    void Event_MouseEnter();
    void Event_MouseExit();
    void Event_MouseMove(int x, int y);
    void Event_MouseUp(int x, int y);
    void Event_Paint(QPainter& g);
    void UpdateWithMousePressed(int x, int y);

    bool drawCloseBox = false;
    bool drawHint = false;
    bool mIsInterrupt = false;
    QString mLevels;
    int64_t mRotation = 0;
    QString mTargetType;

    int mIndex = 0;
    bool mTrackingPress = false;  // the current press asked for its drag and release
};
