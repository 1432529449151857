/*
 * Works out window sizes and positions on plain rectangles and then applies them to widgets.
 * FitWindowToScreen and KeepWindowOnScreen fetch the screen area and the frame margins, choose the
 * size first and the position second, because the position depends on the final frame size.
 * QWidget::resize takes the size without the frame while move takes the frame's corner, so margins
 * are subtracted from the room before sizing and added again before placing.
 */
#include "qxWindowPlacement.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// One coordinate of a span of length Size moved into [Lo, Lo + Room); a span longer than the
// room starts at Lo.
int Clamp1D(int Pos, int Size, int Lo, int Room)
{
    // With room 0 to 1000, a span of 300 at 900 moves to 700. A span of 1200 would land at -200,
    // and the max below brings it back to 0; that is why the lower bound comes last.
    if (Pos + Size > Lo + Room)
        Pos = Lo + Room - Size;
    return std::max(Pos, Lo);
}

// Before the window system has framed a window both rectangles are equal and the margins null,
// which callers read as "not known yet".
QMargins MarginsOf(const QWidget *W)
{
    const QRect G = W->geometry();
    const QRect F = W->frameGeometry();
    return {G.left() - F.left(), G.top() - F.top(), F.right() - G.right(), F.bottom() - G.bottom()};
}

} // namespace

QSize FitWindowSize(const QSize &Designed, const QSize &Minimum, const QSize &Room)
{
    // Without a screen the room is empty or negative, and bounding by it would collapse the
    // window.
    if (!Room.isValid() || Room.isEmpty())
        return Designed.expandedTo(Minimum);
    // The minimum is applied last and wins: designed 800, room 600 and minimum 700 give 700.
    return Designed.boundedTo(Room).expandedTo(Minimum);
}

QRect MoveOnScreen(const QRect &Frame, const QRect &Available)
{
    if (!Available.isValid())
        return Frame;
    QRect R = Frame;
    R.moveTo(Clamp1D(Frame.x(), Frame.width(), Available.x(), Available.width()),
             Clamp1D(Frame.y(), Frame.height(), Available.y(), Available.height()));
    return R;
}

QRect PlaceBeside(const QRect &Anchor, const QSize &FrameSize, const QRect &Available)
{
    const int Width = FrameSize.width();
    const int AvailRight = Available.x() + Available.width(); // one past the last column
    const int AnchorRight = Anchor.x() + Anchor.width();
    int X;
    // In an area from 0 to 1000, a window 300 wide beside an anchor at 600 to 800 does not fit on
    // the right (1100) and goes left to 300. Beside an anchor at 100 to 800 it fits on neither
    // side; the right has more room (200 against 100), so it ends flush with the right edge at
    // 700.
    if (AnchorRight + Width <= AvailRight)
        X = AnchorRight;
    else if (Anchor.x() - Width >= Available.x())
        X = Anchor.x() - Width;
    else if (AvailRight - AnchorRight >= Anchor.x() - Available.x())
        X = AvailRight - Width;
    else
        X = Available.x();
    return MoveOnScreen(QRect(QPoint(X, Anchor.y()), FrameSize), Available);
}

QMargins WindowFrameMargins(const QWidget *Window)
{
    if (Window && Window->isVisible()) {
        const QMargins Own = MarginsOf(Window);
        if (!Own.isNull())
            return Own;
    }
    // Another window's frame stands in as an estimate until this one has its own.
    for (const QWidget *Other : QApplication::topLevelWidgets())
        if (Other != Window && Other->isVisible() && !Other->isMinimized()) {
            const QMargins M = MarginsOf(Other);
            if (!M.isNull())
                return M;
        }
    return {};
}

QRect AvailableScreenArea(const QWidget *Window)
{
    QScreen *Screen = Window ? Window->screen() : nullptr;
    if (!Screen)
        Screen = QGuiApplication::primaryScreen();
    return Screen ? Screen->availableGeometry() : QRect();
}

void FitWindowToScreen(QWidget *Window, const QSize &Designed)
{
    // Brings the layout up to date first, so that the minimum sizes read below are current.
    if (QLayout *Layout = Window->layout())
        Layout->activate();
    const QRect Available = AvailableScreenArea(Window);
    const QMargins Frame = WindowFrameMargins(Window);
    const QSize FrameExtra(Frame.left() + Frame.right(), Frame.top() + Frame.bottom());
    const QSize Minimum = Window->minimumSize().expandedTo(Window->minimumSizeHint());
    const QSize Size = FitWindowSize(Designed, Minimum, Available.size() - FrameExtra);
    Window->resize(Size);
    if (!Available.isValid())
        return;
    // A window that fits at its designed size goes where the window system puts it; one that
    // had to shrink is centred on the available area, so none of it lies off the screen.
    const QSize FrameSize = Size + FrameExtra;
    // WA_Moved marks a window given an explicit position: it keeps that place as far as the screen
    // allows. Without it pos() means nothing yet, hence the centring. The move below comes after
    // the tests of this attribute because it sets it.
    if (Size != Designed || Window->testAttribute(Qt::WA_Moved)) {
        QRect Target(Window->testAttribute(Qt::WA_Moved) ? Window->pos() : QPoint(), FrameSize);
        if (!Window->testAttribute(Qt::WA_Moved))
            Target.moveCenter(Available.center());
        Window->move(MoveOnScreen(Target, Available).topLeft());
    }
}

void KeepWindowOnScreen(QWidget *Window)
{
    const QRect Available = AvailableScreenArea(Window);
    if (!Available.isValid() || Available.contains(Window->frameGeometry()))
        return;
    const QMargins Frame = WindowFrameMargins(Window);
    const QSize FrameExtra(Frame.left() + Frame.right(), Frame.top() + Frame.bottom());
    // The current size takes the part of the designed one, so the window does not grow here unless
    // it is below its minimum.
    const QSize Size = FitWindowSize(Window->size(), Window->minimumSize(), Available.size() - FrameExtra);
    Window->resize(Size);
    Window->move(MoveOnScreen(QRect(Window->pos(), Size + FrameExtra), Available).topLeft());
}
