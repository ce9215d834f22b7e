#pragma once

#include "settings/filelook.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>

// The final name of a file the user typed into a save dialog, and the
// question before an existing file is replaced. Every save and export road
// settles its name here first and asks here, so the question is about the
// files really written: the file dialogs themselves ask nothing.
class SaveFileChoice
{
    Q_DECLARE_TR_FUNCTIONS(SaveFileChoice)
public:
    // A Yes/No question with No as the default; true only for Yes.
    using Confirm = std::function<bool(const QString& text)>;

    // `typed` with `suffix` (".pdf") added unless it already ends with it,
    // in any case: "ecg_17.12.2026" becomes "ecg_17.12.2026.pdf", "a.PDF"
    // stays. An empty name stays empty.
    static QString withSuffix(const QString& typed, const QString& suffix);

    // True when none of `files` exists, or the user answered Yes to the one
    // question that names the existing ones; a folder of such a name is not
    // asked about (writing there fails and says so). A name that cannot be
    // looked at (the look fails for another reason than "no such file") may
    // well be taken: it is asked about like an existing file, and the
    // system's reason is logged. `fault` is the looks' test seam.
    static bool mayReplace(const QStringList& files, const Confirm& confirm,
                           const FileLook::FaultHook& fault = {});
};
