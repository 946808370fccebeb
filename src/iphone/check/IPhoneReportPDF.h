#pragma once

#include "iphone/check/IPhoneCheckSnapshot.h"
#include "platform/Clock.h"
#include "platform/Result.h"
#include "platform/pdf/TextPdf.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace iphone {

// The check handed on as a PDF: the report of one snapshot, or two snapshots side by side. Only
// snapshots go in, so record labels and organization names can never reach the page.
namespace IPhoneReportPDF {

struct Request {
    QUuid id;  // the file is named after it, so each request gets its own file
    IPhoneCheckSnapshot later;
    std::optional<IPhoneCheckSnapshot> earlier;  // absent for a single report

    // Each with a new random id.
    static Request single(IPhoneCheckSnapshot snapshot);
    static Request comparison(IPhoneCheckSnapshot earlier, IPhoneCheckSnapshot later);

    bool operator==(const Request&) const = default;
};

enum class FileError { folder, render, write };

inline const QString filePrefix = QStringLiteral("Kestrova-iPhone-");
// Reports older than this are removed when the next one is made.
inline constexpr double maximumFileAge = 86400;

// "Kestrova-iPhone-<ID>.pdf" with the id in upper case.
QString fileName(const QUuid& id);
// Where the preview writes its reports: "iPhoneCheckPDF" in the program's cache folder.
QString defaultFolder();

platform::FormattedText attributedText(const Request& request);

// Makes the folder (0700) when missing, removes old reports, renders the text and writes it
// atomically (0600) as fileName(id), replacing a file of that name. Returns the file's path.
platform::Result<QString, FileError> makeFile(const Request& request, const QString& folder,
                                              const platform::Clock& clock = platform::Clock::system());

// Deletes the regular files named like reports whose modification time is more than a day before
// `now`. A symlink, a folder or any other name is left alone; every failure is ignored.
void removeOldFiles(const QString& folder, Date now);

}  // namespace IPhoneReportPDF

}  // namespace iphone
