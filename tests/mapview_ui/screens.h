#pragma once
// Saves a widget's picture under build/screens/ for reviewers; waits on the event loop.

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

inline bool saveScreen(QWidget* widget, const QString& name)
{
    QDir().mkpath(SCREENS_DIR);
    return widget->grab().save(QString(SCREENS_DIR) + "/" + name + ".png");
}

// Lets the event loop run until `condition` holds; false after `timeoutMs`. (QtTest's QTRY macros
// return silently from a GoogleTest body on failure, so they must not be used here.)
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}
