#pragma once
#include "listening/ListeningSample.h"
#include "listening/ListeningXML.h"
#include "listening/ListeningZIP.h"

#include <QString>
#include <cstdint>
#include <stop_token>
#include <vector>

namespace listening {

// An opened export file: owns the descriptor and closes it on every path. Reads and seeks throw
// FileError with the system's error.
class ExportFile {
public:
    explicit ExportFile(int fd) : fd_(fd) {}
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    uint64_t size() const;  // seeks to the end, as the length of the file right now
    void seek(uint64_t offset) { offset_ = offset; }
    uint64_t offset() const { return offset_; }
    // Up to `length` bytes from the offset, fewer only at the end of the file; 0 at the end.
    size_t read(char* buffer, size_t length);

private:
    size_t readDirect(char* buffer, size_t length);

    int fd_;
    uint64_t offset_ = 0;
    // Small reads (archive headers) come from one read-ahead window.
    std::vector<char> window_;
    uint64_t windowStart_ = 0;
};

struct ImportLimits {
    ListeningXML::Limits xml;
    ListeningZIP::Limits zip;
    size_t readChunk = 65536;  // of a plain XML file
};

// Checks and opens the file the user picked (a regular file, never through a symbolic link), reads it as
// a ZIP when it begins with "PK" and as XML otherwise, and returns its headphone samples.
ImportResult parseHealthExport(const QString& path, std::stop_token stop = {}, const ImportLimits& limits = {});

}  // namespace listening
