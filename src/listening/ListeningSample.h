#pragma once
#include "platform/Date.h"

#include <QString>
#include <optional>
#include <vector>

namespace listening {

// One headphone audio exposure record of a Health export. Lives only while a report is built.
struct ListeningSample {
    Date start;
    Date end;  // later than start, by at most 31 days
    std::optional<double> decibels;
    std::optional<QString> headphones;
    bool operator==(const ListeningSample&) const = default;
};

enum class ListeningImportError { invalid, tooLarge, unsupportedArchive };
QString message(ListeningImportError error);

// How an import ended when it gave no samples.
struct ImportFailure {
    enum class Kind { import, cancelled, file };
    Kind kind = Kind::import;
    ListeningImportError error = ListeningImportError::invalid;  // for Kind::import
    int fileErrno = 0;                                           // for Kind::file
    bool operator==(const ImportFailure&) const = default;
    // The sentence shown to the user; empty for a cancelled import.
    QString message() const;
};

struct ImportResult {
    std::vector<ListeningSample> samples;
    std::optional<ImportFailure> failure;
    bool ok() const { return !failure; }
};

// The file error of a read or seek, carried out of the reader unchanged.
struct FileError {
    int err = 0;
};

}  // namespace listening
