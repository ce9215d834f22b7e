#pragma once

#include <QString>

namespace testdata {

// Folder with the real ECG recordings shared with the project, or an empty
// string when it is absent. Tests that need a recording skip when it is empty:
//   const QString dir = testdata::recordingsDir();
//   if (dir.isEmpty()) GTEST_SKIP() << "ECG recordings folder not found";
QString recordingsDir();

// Full path of one recording file in that folder (may not exist).
QString recordingPath(const QString& fileName);

} // namespace testdata
