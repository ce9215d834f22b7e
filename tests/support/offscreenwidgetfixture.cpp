/*
 * Gives widget tests one application-wide look and owns the widgets they show. SetUp applies the
 * look, showAndExpose records and shows a widget, and TearDown deletes what is left, then flushes
 * events so that deferred deletions do not reach the next test.
 */
#include "support/offscreenwidgetfixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QStyleFactory>
#include <QTest>

void OffscreenWidgetFixture::applyTestLook()
{
    static bool applied = false;
    if (applied)
        return;
    applied = true;
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(9);
    font.setStyleStrategy(QFont::NoAntialias);
    QApplication::setFont(font);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
}

void OffscreenWidgetFixture::SetUp()
{
    applyTestLook();
}

void OffscreenWidgetFixture::TearDown()
{
    // The QPointer is null when the test has already deleted the widget, and deleting null does
    // nothing.
    for (QPointer<QWidget>& widget : m_widgets)
        delete widget.data();
    m_widgets.clear();
    flushEvents();
}

void OffscreenWidgetFixture::showAndExpose(QWidget* widget, QSize size)
{
    ASSERT_NE(widget, nullptr);
    // Recorded before it is shown, so TearDown deletes it even when the exposure below fails.
    m_widgets.emplace_back(widget);
    widget->setFixedSize(size);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    flushEvents();
}

void OffscreenWidgetFixture::spin(int ms)
{
    QTest::qWait(ms);
}

void OffscreenWidgetFixture::flushEvents()
{
    // Sent explicitly because processEvents() alone does not deliver deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
