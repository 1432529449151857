// Sizes and places top-level windows so that they fit the screen they open on, whatever the
// screen's size and scale factor. All rectangles are in the logical pixels Qt lays out in,
// and rectangles of windows are their frames (title bar and border included).
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// The size a window's client area takes: the designed size where the room allows, less where
// it does not, and never less than the window's minimum.
QSize FitWindowSize(const QSize &Designed, const QSize &Minimum, const QSize &Room);

// Frame moved (not resized) so that it lies inside Available; a frame larger than Available
// keeps its top-left corner inside, so the title bar and the start of the window stay reachable.
QRect MoveOnScreen(const QRect &Frame, const QRect &Available);

// Where a window of frame size FrameSize opens beside the window whose frame is Anchor: right
// of it when the available area has room there, else left of it, else against the side of
// the available area with more room (covering as little of the anchor as it can). The top is
// level with the anchor's top, moved as little as needed to stay inside Available.
QRect PlaceBeside(const QRect &Anchor, const QSize &FrameSize, const QRect &Available);

// The frame margins of a top-level window: its own once the window system has framed it,
// else those of another shown top-level window of the program, else none.
QMargins WindowFrameMargins(const QWidget *Window);

// The available area of the screen the window is on (the primary screen before it is shown).
QRect AvailableScreenArea(const QWidget *Window);

// Gives a top-level window its first size: Designed where it fits the available screen area,
// shrunk to that area otherwise (never below the window's minimum size). A window that does
// not fit at its designed size is also moved into the available area.
void FitWindowToScreen(QWidget *Window, const QSize &Designed);

// Once a window is shown and its frame known: when any of it lies outside the available
// screen area, shrinks it as far as needed (never below its minimum) and moves it inside.
void KeepWindowOnScreen(QWidget *Window);
