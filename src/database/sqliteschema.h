#pragma once

// The service's schema beyond the tables DatabaseSchema defines: the
// look-up indexes, the column of the record file's digest that databases
// made before it lack (added at opening, or at the first write that can add
// it), and the schema tried again when another program held the database at
// opening. Opening the connection is the service's; the tables' own
// statements are DatabaseSchema's. An internal header of the database
// library.

class QSqlDatabase;

namespace sqliteservice {

// Makes what is missing of the schema: the tables and the indexes (not over
// a connection that only reads) and the digest column where it can be
// added. False when a table or the columns of Ecg could not be made or
// read; one held back by another program is tried again before the next
// operation.

bool makeSchema(const QSqlDatabase& db);

// Adds the column of the record file's digest (later than the others, so
// files made before it lack it; their rows keep it NULL) outside any
// transaction of a caller. A store that may only be read, or a database
// another program holds, keeps it missing for now; nothing is counted as a
// failure, the rows read without a digest.
bool addFileChecksumColumn(const QSqlDatabase& db);

// Tries the schema again when another program held the database at opening.
void retryPendingSchema(const QSqlDatabase& db);

} // namespace sqliteservice
