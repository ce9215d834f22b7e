#pragma once

// Registers every value type of the database library that crosses threads in
// queued calls or travels in a QVariant, under its own name. Idempotent; the
// program's start-up and the database tests call it.
void registerDatabaseMetaTypes();
