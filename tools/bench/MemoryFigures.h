#pragma once
// Resident memory of the bench itself, for the before / at peak / after figures of an import.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bench {

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM"); negative when unreadable.
inline double statusMiB(const char* field)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    double kib = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            kib = std::atof(line + n + 1);
            break;
        }
    std::fclose(f);
    return kib < 0 ? -1 : kib / 1024;
}

// Starts a new high-water mark at the present resident size (Linux 4.0 and later).
inline void resetPeak()
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// What the program does once its work ends: freed heap pages go back to the system.
inline void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

struct MemoryFigures {
    double before = 0, peak = 0, after = 0, returned = 0;
};

// Runs `work` once and measures the resident size before it, its peak during it, right after it and
// after freed memory has been handed back.
template <typename Work>
MemoryFigures measureMemory(Work&& work)
{
    returnFreedMemory();
    MemoryFigures m;
    m.before = statusMiB("VmRSS");
    resetPeak();
    work();
    m.peak = statusMiB("VmHWM");
    m.after = statusMiB("VmRSS");
    returnFreedMemory();
    m.returned = statusMiB("VmRSS");
    return m;
}

inline void printMemory(const char* what, const MemoryFigures& m)
{
    std::printf("RSS %s: before %.1f MiB · peak %.1f MiB · after %.1f MiB · after returning freed memory %.1f MiB\n", what,
                m.before, m.peak, m.after, m.returned);
}

}  // namespace bench
