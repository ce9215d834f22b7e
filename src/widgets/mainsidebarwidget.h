#pragma once

#include <QList>
#include <QWidget>

class QTabWidget;

// The given panels as the tabs of one tab widget, tabs on the right side,
// titled "Панель 1", "Панель 2", ... in list order.
class MainSideBarWidget : public QWidget
{
    Q_OBJECT

public:
    MainSideBarWidget(const QList<QWidget*>& widgets, QWidget* parent = nullptr);

    QTabWidget* tabWidget() const { return m_tabs; }

private:
    QTabWidget* m_tabs = nullptr;
};
