#pragma once

#include <QString>

#include <functional>

// Walks a folder and every folder below it with opendir(3) and readdir(3),
// links listed and never followed, and tells a listing that failed from a
// folder that holds nothing: a caller that decides on what a tree holds
// (whether it is empty, which unfinished files it has) must not take a
// folder it could not read for an empty one.
class FileTreeListing
{
public:
    // Test seam: asked with "opendir" before a folder is opened and with
    // "readdir" before its entries are read (and with "lstat" before an
    // entry of unknown kind is looked at); a non-zero answer is taken as the
    // errno of that call, which is then not made.
    using FaultHook = std::function<int(const char* call)>;
    // Called with the full path of every entry that is no folder (a link to
    // a folder included); the walk stops when it answers false.
    using Visitor = std::function<bool(const QString& path)>;

    FileTreeListing() = delete;

    // 0 when the tree was listed to its end (or `visit` stopped it), ENOENT
    // or ENOTDIR when `root` is not there, or else the errno of the first
    // call that failed, the folder it failed on in `failedAt`. A folder below
    // the root that goes while the walk runs is skipped.
    static int walk(const QString& root, const Visitor& visit, const FaultHook& fault = {},
        QString* failedAt = nullptr);
};
