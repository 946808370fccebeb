#pragma once

#include "platform/SysFs.h"

#include <QJsonValue>
#include <functional>
#include <memory>
#include <map>
#include <string>

// What every probe reader gets: the tree to read and how often to sample.
struct ProbeContext {
    platform::SysFs fs;
    int samples = 1;
    int intervalMs = 1000;
    // False under --root: only the tree is read, no live service (Bluetooth, the kernel's Wi-Fi family).
    bool live = true;

    // Sleeps between two samples.
    void pause() const;
};

// A reader prints its reading as JSON (null when absent). Samplers take `samples` readings
// `intervalMs` apart and return the last.
using ProbeReader = std::function<QJsonValue(const ProbeContext&)>;

std::map<std::string, ProbeReader>& probeReaders();

namespace linuxsys::gpuload {
class Nvml;
}
// NVIDIA's library, or the one KESTROVA_PROBE_NVML names (a stand-in for a fixture tree's cards).
std::shared_ptr<linuxsys::gpuload::Nvml> probeNvml();

struct ProbeRegistration {
    ProbeRegistration(const char* name, ProbeReader reader) { probeReaders()[name] = std::move(reader); }
};

// One line per reader in its own file: KESTROVA_PROBE_READER(cpu, [](const ProbeContext& c) {...});
#define KESTROVA_PROBE_READER(name, ...) static const ProbeRegistration probeRegistration_##name(#name, __VA_ARGS__)
