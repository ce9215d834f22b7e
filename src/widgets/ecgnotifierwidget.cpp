/*
 * Shows the joined notification texts in a label centred over the parent widget. A change in the
 * view model leads to updateLabel, which hides the overlay or sets the text, fits the size and
 * shows it. Resizes of the parent arrive through an event filter and only repeat the fitting.
 */
#include "widgets/ecgnotifierwidget.h"

#include "viewmodels/ecgnotificationvm.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

// Only marked for translation here; tr() looks it up at each use, so a language change can apply.
const char* const kPlaceholder = QT_TRANSLATE_NOOP("ECGNotifierWidget", "L-A-B-E-L\nLABEL");

} // namespace

ECGNotifierWidget::ECGNotifierWidget(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(tr(kPlaceholder), this);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
    // Resize events of the parent are delivered to the parent, so a filter is needed to see them.
    if (parent)
        parent->installEventFilter(this);
}

void ECGNotifierWidget::setViewModel(ECGNotificationVM* pVM)
{
    if (m_vm)
        disconnect(m_vm, &ECGNotificationVM::notificationsChanged, this, nullptr);
    m_vm = pVM;
    if (m_vm) {
        connect(m_vm, &ECGNotificationVM::notificationsChanged, this,
            &ECGNotifierWidget::onNotificationsChanged);
        updateLabel();
    }
}

void ECGNotifierWidget::onNotificationsChanged()
{
    updateLabel();
}

void ECGNotifierWidget::updateLabel()
{
    if (!m_vm)
        return;
    const QString text = m_vm->notifications().join(QLatin1Char('\n'));
    if (text.isEmpty()) {
        hide();
        return;
    }
    m_label->setText(text);
    // Follows setText because the size is taken from the label's new text.
    updateSize();
    show();
}

void ECGNotifierWidget::updateSize()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const QSize hint = m_label->minimumSizeHint();
    const int w = hint.width() + 16;
    const int h = hint.height() + 16;
    // A hint of 100 x 20 gives 116 x 36, placed at (142, 132) in a 400 x 300 parent.
    setGeometry((parent->width() - w) / 2, (parent->height() - h) / 2, w, h);
}

bool ECGNotifierWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        updateSize();
    return QWidget::eventFilter(watched, event);
}

void ECGNotifierWidget::paintEvent(QPaintEvent*)
{
    // A QWidget subclass must draw PE_Widget itself for a style sheet background and border to
    // appear.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void ECGNotifierWidget::changeEvent(QEvent* event)
{
    // The placeholder is only seen before a view model is bound.
    if (event->type() == QEvent::LanguageChange && !m_vm)
        m_label->setText(tr(kPlaceholder));
    QWidget::changeEvent(event);
}
