/*
 * Gathers the texts of a window by walking its widget tree, and picks out those with Cyrillic
 * letters. collect hands the window to a Walk, whose run takes the window and its descendants,
 * drops the ones reachable rejects and passes the rest to widget. That method asks for the texts
 * of each widget class it knows and leaves item widgets, headers and actions to helpers; all of
 * them report through add, which builds the entry. cyrillicEntries then works on the finished
 * strings alone and needs no widgets.
 */
#include "support/visibletexts.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

namespace visibletexts {

namespace {

// A tool tip as its window shows it: one that looks like markup is rendered.
QString shownTip(const QString& tip)
{
    // Plain text must skip the conversion, as HTML parsing would fold its line breaks and spaces.
    // A tip such as "<b>Save</b>" comes back as "Save", so markup never shows up in an entry.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

QString where(const QObject* object)
{
    // The class name alone identifies an unnamed object; a named one reads like "QLabel
    // titleLabel".
    QString name = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty())
        name += QLatin1Char(' ') + object->objectName();
    return name;
}

class Walk
{
public:
    explicit Walk(QWidget* window)
        : m_window(window)
    { }

    QStringList entries;

    void add(const QObject* object, const QString& what, const QString& text)
    {
        // Empty and blank texts are dropped here, so callers can pass whatever a getter returns
        // without testing it. The trimming serves the test only; the entry keeps the text as it
        // is.
        if (!text.trimmed().isEmpty())
            entries << QStringLiteral("%1 [%2]: %3").arg(where(object), what, text);
    }

    // A widget the user sees or opens: one shown with its parent, a page of
    // a stack (a tab, a settings page), a dock opened from its button, a menu
    // of a reachable widget. Other windows (popups, dialogs) are not part of
    // this one.
    bool reachable(const QWidget* widget) const
    {
        if (widget == m_window)
            return true;
        // Reachability is inherited: the recursion climbs to m_window, and one rejected ancestor
        // rejects all that lies below it. A chain that ends without meeting m_window is rejected
        // too.
        const QWidget* parent = widget->parentWidget();
        if (!parent || !reachable(parent))
            return false;
        // A menu is a window of its own, so it has to be accepted before the isWindow() test below
        // turns it away.
        if (qobject_cast<const QMenu*>(widget))
            return true;
        if (widget->isWindow())
            return false;
        // isVisible() would be false for everything in a window not yet shown. A child that was
        // merely never shown has the hidden flag without the explicit one, so both are needed to
        // tell that code hid it on purpose.
        const bool hidden = widget->testAttribute(Qt::WA_WState_Hidden)
            && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
        // A stack hides the pages other than its current one itself, so being hidden says nothing
        // about a page the user can switch to.
        return !hidden || qobject_cast<const QStackedWidget*>(parent)
            || qobject_cast<const QDockWidget*>(widget);
    }

    void actions(const QWidget* widget)
    {
        for (const QAction* action : widget->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            add(action, QStringLiteral("action"), action->text());
            add(action, QStringLiteral("action tool tip"), shownTip(action->toolTip()));
            add(action, QStringLiteral("action status tip"), action->statusTip());
        }
    }

    void header(const QHeaderView* view)
    {
        const QAbstractItemModel* model = view->model();
        if (!model)
            return;
        // Sections follow the orientation: a horizontal header has one per column, a vertical one
        // has one per row.
        const int count
            = view->orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
        for (int section = 0; section < count; ++section) {
            if (view->isSectionHidden(section))
                continue;
            for (int role : { int(Qt::DisplayRole), int(Qt::ToolTipRole) }) {
                add(view, QStringLiteral("section %1").arg(section),
                    model->headerData(section, view->orientation(), role).toString());
            }
        }
    }

    void itemWidget(const QWidget* widget)
    {
        if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
            for (int i = 0; i < list->count(); ++i) {
                add(list, QStringLiteral("item"), list->item(i)->text());
                add(list, QStringLiteral("item tool tip"), shownTip(list->item(i)->toolTip()));
            }
        } else if (const auto* table = qobject_cast<const QTableWidget*>(widget)) {
            for (int row = 0; row < table->rowCount(); ++row) {
                for (int column = 0; column < table->columnCount(); ++column) {
                    // A cell that was never given an item returns null, even though it lies inside
                    // the row and column counts.
                    if (const QTableWidgetItem* item = table->item(row, column))
                        add(table, QStringLiteral("cell"), item->text());
                }
            }
        } else if (const auto* tree = qobject_cast<const QTreeWidget*>(widget)) {
            QList<const QTreeWidgetItem*> items;
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                items << tree->topLevelItem(i);
            // Breadth first: children join the end of the queue, so a whole level is reported
            // before the next one. Collapsed branches are read as well, since expansion is not
            // asked about.
            while (!items.isEmpty()) {
                const QTreeWidgetItem* item = items.takeFirst();
                for (int column = 0; column < item->columnCount(); ++column)
                    add(tree, QStringLiteral("item"), item->text(column));
                for (int i = 0; i < item->childCount(); ++i)
                    items << item->child(i);
            }
        }
    }

    void widget(const QWidget* widget)
    {
        // Other widgets can carry a window title too, but nothing displays it there, so it is not
        // reported.
        if (widget->isWindow() || qobject_cast<const QDockWidget*>(widget)
            || qobject_cast<const QToolBar*>(widget))
            add(widget, QStringLiteral("title"), widget->windowTitle());
        add(widget, QStringLiteral("tool tip"), shownTip(widget->toolTip()));
        add(widget, QStringLiteral("status tip"), widget->statusTip());
        add(widget, QStringLiteral("whats this"), widget->whatsThis());
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            add(label, QStringLiteral("text"), label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            add(button, QStringLiteral("text"), button->text());
        if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            add(group, QStringLiteral("title"), group->title());
        if (const auto* menu = qobject_cast<const QMenu*>(widget))
            add(menu, QStringLiteral("title"), menu->title());
        if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(tabs, QStringLiteral("tab"), tabs->tabText(i));
                add(tabs, QStringLiteral("tab tool tip"), tabs->tabToolTip(i));
            }
        }
        if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                add(combo, QStringLiteral("item"), combo->itemText(i));
        }
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            add(edit, QStringLiteral("hint"), edit->placeholderText());
        if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
            add(edit, QStringLiteral("hint"), edit->placeholderText());
        if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
            add(edit, QStringLiteral("hint"), edit->placeholderText());
        if (const auto* spin = qobject_cast<const QSpinBox*>(widget)) {
            add(spin, QStringLiteral("prefix"), spin->prefix());
            add(spin, QStringLiteral("suffix"), spin->suffix());
        }
        if (const auto* spin = qobject_cast<const QDoubleSpinBox*>(widget)) {
            add(spin, QStringLiteral("prefix"), spin->prefix());
            add(spin, QStringLiteral("suffix"), spin->suffix());
        }
        // The special value text lives in the common base class, so this one test serves both spin
        // box kinds above and other subclasses.
        if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
            add(spin, QStringLiteral("special value"), spin->specialValueText());
        if (const auto* view = qobject_cast<const QHeaderView*>(widget))
            header(view);
        itemWidget(widget);
        // The entries of a menu are its widget actions, so this call reports them without the menu
        // being open.
        actions(widget);
    }

    void run()
    {
        // findChildren returns descendants at any depth but not the window itself, which is why
        // the list starts with it.
        QList<QWidget*> widgets { m_window };
        widgets += m_window->findChildren<QWidget*>();
        for (const QWidget* each : qAsConst(widgets)) {
            if (reachable(each))
                widget(each);
        }
    }

private:
    QWidget* m_window;
};

} // namespace

QStringList collect(QWidget* window)
{
    Walk walk(window);
    walk.run();
    return walk.entries;
}

bool hasCyrillic(const QString& text)
{
    for (const QChar c : text) {
        // The bounds are those of the basic Cyrillic block, both included; "Я" is U+042F and
        // counts.
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    }
    return false;
}

QStringList cyrillicEntries(const QStringList& entries, const QStringList& userData)
{
    QStringList found;
    for (const QString& entry : entries) {
        // The removals work on a copy, so a reported entry still shows its full text, user data
        // included.
        QString rest = entry;
        for (const QString& data : userData) {
            if (data.isEmpty())
                continue;
            // The whole value goes first, then its cut forms: "Иванов" also removes "Ивано…" down
            // to "И…". A prefix without the "…" stays and is reported. Texts are taken out in the
            // given order, so a value that contains another belongs before it.
            rest.remove(data);
            // A value cut to its label's width ends in "…".
            for (int length = data.size() - 1; length > 0; --length)
                rest.remove(data.left(length) + QChar(0x2026));
        }
        if (hasCyrillic(rest))
            found << entry;
    }
    return found;
}

} // namespace visibletexts
