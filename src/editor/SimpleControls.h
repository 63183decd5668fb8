#pragma once
// Two small controls whose events the window handles in its own methods: a
// canvas painted by a handler, and a label that follows a mouse press.
#include <QLabel>
#include <QWidget>
#include <functional>

class QPainter;

class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);

    std::function<void(QPainter& g)> Paint;
    std::function<void(int x, int y)> MouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

class MouseLabel : public QLabel {
    Q_OBJECT
public:
    explicit MouseLabel(const QString& text, QWidget* parent = nullptr);

    void SetTextColor(unsigned rgb);
    unsigned TextColor() const { return mTextColor; }

    // True from MouseDown asks for the drag and release of the same press.
    std::function<bool(int x, int y)> MouseDown;
    std::function<void(int x, int y)> MouseDrag;
    std::function<void(int x, int y)> MouseUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    unsigned mTextColor = 0;
    bool mFollowing = false;
};
