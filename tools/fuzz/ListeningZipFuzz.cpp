// Fuzz target: a Health-export ZIP, read from an in-memory file into the XML reader.
#include "listening/Cancellation.h"
#include "listening/HealthExport.h"
#include "listening/ListeningZIP.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("zip", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    listening::ExportFile file(fd);
    listening::ListeningXML::Limits xml;
    xml.maxUnconsumed = 1 << 16;
    xml.maxSamples = 1000;
    listening::ListeningZIP::Limits zip;
    zip.maxEntries = 2000;
    zip.maxEntrySize = 1 << 24;  // bounds the work a tiny input can ask for
    try {
        listening::ListeningXML reader(xml, {});
        listening::ListeningZIP::parse(file, size, reader, {}, zip);
        reader.finish();
    } catch (listening::ListeningImportError) {
    } catch (const listening::FileError&) {
    }
    return 0;
}
