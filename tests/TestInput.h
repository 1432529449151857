// Input events sent straight to a widget, for the suites that drive the chart with a wheel
// or a moving cursor. (QTest moves the cursor through the window system, which the offscreen
// platform does not do.)
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>

namespace testutil {

// One turn of the wheel over W at Pos; 120 is one notch away from the user.
inline void SendWheel(QWidget *W, const QPoint &Pos, int Delta)
{
    QWheelEvent E(QPointF(Pos), QPointF(W->mapToGlobal(Pos)), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(W, &E);
}

// Moves the cursor over W to Pos with no button held.
inline void HoverAt(QWidget *W, const QPoint &Pos)
{
    QMouseEvent E(QEvent::MouseMove, QPointF(Pos), QPointF(W->mapToGlobal(Pos)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(W, &E);
}

} // namespace testutil
