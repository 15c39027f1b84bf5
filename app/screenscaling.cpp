/*
 * Sets Qt's display scaling through static calls, which need no application object yet.
 */
#include "app/screenscaling.h"

#include <QGuiApplication>

void scaleWithTheDisplay()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}
