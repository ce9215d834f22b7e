#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Every text a user can read on a window, walked generically: window and
// dock titles, labels, buttons, group boxes, tabs, combo items, line edit
// hints, spin box affixes, item widget entries, header sections, menus with
// their actions (also those not open now), the actions of every widget, and
// every tool tip (as its window renders it). Each entry reads "<where>: <text>" so that a failure names
// the widget. Widgets the user cannot reach are left out; pages of stacks
// (tabs, settings pages), docks and menus count as reachable. Cells of item views over outside
// models are user data and are left out; their headers are not.
namespace visibletexts {

QStringList collect(QWidget* window);

// True when the text holds a Cyrillic letter.
bool hasCyrillic(const QString& text);

// The entries that hold a Cyrillic letter outside the given user data texts
// (a patient's name the test put in, say), whole or cut with "…".
QStringList cyrillicEntries(const QStringList& entries, const QStringList& userData = {});

} // namespace visibletexts
