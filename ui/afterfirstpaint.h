#pragma once

#include <functional>

class QWidget;

// Runs `work` once `window` has been painted for the first time, at the next pass of the event
// loop: for what the operator does not need in the window's first frame, so that the window shows
// without waiting for it. A window that is shown but not painted (started minimised) gets it a
// moment after it is shown all the same. Runs once; not at all if the window is never shown.
void afterFirstPaint(QWidget *window, std::function<void()> work);
