#pragma once
// Saves a widget's picture under build/screens/ for reviewers.

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

inline bool saveScreen(QWidget* widget, const QString& name)
{
    QDir().mkpath(SCREENS_DIR);
    return widget->grab().save(QString(SCREENS_DIR) + "/" + name + ".png");
}

// Types any text, Cyrillic included, as key events (QTest::keyClicks only knows ASCII keys).
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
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
