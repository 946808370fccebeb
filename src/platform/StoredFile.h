#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The rules every file the program keeps for the user follows: a file that exists but can't be read
// or understood is moved aside (never overwritten, truncated or deleted) before anything new takes its
// place; nothing is opened through a symlink at the last component or when it is not a regular file
// (a FIFO never blocks); an append lands whole or not at all.

enum class StoredRead { read, missing, unreadable };

// Reads a whole stored file of at most `limit` bytes into `out`; a larger one is unreadable.
StoredRead readStoredFile(const QString& path, qint64 limit, QByteArray& out);

// How many moved-aside copies of one file are kept; the oldest goes when another is moved aside.
inline constexpr int keptAsideCopies = 3;

// Renames the file (or the symlink itself, never its target) to "<name>.unreadable-<UTC time>".
// True when nothing is left at `path`.
bool moveAside(const QString& path);

// Removes the temporary files that writeFileAtomically leaves beside `path` when the writer is killed
// between creating and renaming them.
void removeStaleTemporaries(const QString& path);

// Appends `data` to the regular file at `path` (made 0600 when missing). A file whose last byte is
// not a newline gets one first, so a torn line is never glued to. A failed write is rolled back to
// the previous length.
bool appendToStoredFile(const QString& path, const QByteArray& data);

}  // namespace platform
