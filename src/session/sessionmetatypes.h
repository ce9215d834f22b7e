#pragma once

// Registers every type that the session objects' signals carry through
// queued connections (the recorder listens to the editor queued).
// Idempotent; the program's start-up and the tests' fixtures call it.
void registerSessionMetaTypes();
