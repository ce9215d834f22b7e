/*
 * Puts the given panels into one tab widget that fills the sidebar's layout; a null entry gets no
 * tab.
 */
#include "widgets/mainsidebarwidget.h"

#include <QGridLayout>
#include <QTabWidget>

MainSideBarWidget::MainSideBarWidget(const QList<QWidget*>& widgets, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QGridLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setTabBarAutoHide(false);
    m_tabs->setMovable(false);
    m_tabs->setTabPosition(QTabWidget::East);
    m_tabs->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout->addWidget(m_tabs, 0, 0);
    int position = 0;
    for (QWidget* widget : widgets) {
        // Counted before the null check, so a null entry uses up its number: a, null, b gives
        // titles 1 and 3.
        ++position;
        if (!widget)
            continue;
        widget->setParent(m_tabs);
        // Fixed title, the same in every interface language.
        m_tabs->addTab(widget, QStringLiteral("Панель %1").arg(position));
    }
}
