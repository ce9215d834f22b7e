#pragma once

// Random values for test records and test database rows. Every draw comes
// from `generator` (the process-wide, system-seeded one by default; tests pass
// a seeded one). A draw below n is QRandomGenerator::bounded(n), that is the
// 32-bit value times n shifted right by 32 bits.

#include <QDate>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// "C02" followed by a seven-digit number from 1000000 to 2999999.
QString generateRandomDeviceSerial(QRandomGenerator* generator = QRandomGenerator::global());

// A number below 246800000 in decimal, without leading zeros.
QString generatePatientRandomIdent(QRandomGenerator* generator = QRandomGenerator::global());

// Year 1940 to 2029, month 1 to 11, day 1 to 27, drawn in that order; the
// date may lie in the future.
QDate generatePatientRandomDate(QRandomGenerator* generator = QRandomGenerator::global());

// The fixed pools the random records pick from: the four device model names
// (in this order), 14 family names, 16 given names, 17 middle names and 13
// medication names. Built once on first use and never changed, so any thread
// may read them.
namespace randompools {

const QStringList& randomNames();
const QStringList& familyNames();
const QStringList& givenNames();
const QStringList& middleNames();
const QStringList& substances();

// The entry at a draw below the pool's size.
QString pick(const QStringList& pool, QRandomGenerator* generator);

} // namespace randompools
