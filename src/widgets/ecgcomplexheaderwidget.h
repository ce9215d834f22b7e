#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class QEvent;
class QHBoxLayout;
class QLabel;
class QMouseEvent;
class QPaintEvent;

// The clickable header of a collapsible section of the measurements dock: a
// banner picture and an open/closed arrow on the style sheet's background. A
// left-button release after a press toggles it.
class ECGComplexHeaderWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ECGComplexHeaderWidget(QWidget* parent = nullptr);

    bool isOpen() const { return m_open; }

public slots:
    void setBannerPixmap(const QString& pixmap);

signals:
    void openChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_layout = nullptr;
    QLabel* m_banner = nullptr;
    QLabel* m_arrow = nullptr;
    QPixmap m_arrowUp;
    QPixmap m_arrowDown;
    bool m_open = false;
};
