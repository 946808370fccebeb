/*
 * Loads NVIDIA's management library on demand with dlopen and binds six entry points into the Api
 * table. It then queries a GPU by PCI address for its load, memory in use and name. ready does the
 * loading at most once per object. Both queries go through it and give nothing when loading,
 * start-up or the device lookup fails. The destructor undoes what ready did, shutting the library
 * down and then closing it.
 */
#include "readings/linux/Nvml.h"

#include "readings/Plausible.h"

#include <algorithm>
#include <memory>
#include <dlfcn.h>

namespace linuxsys::gpuload {

namespace {

// The library's C interface as its documentation states it; 0 is success.
using Device = struct NvmlDevice*;
struct Utilization {
    unsigned int gpu;
    unsigned int memory;
};
struct Memory {
    unsigned long long total;
    unsigned long long free;
    unsigned long long used;
};

constexpr int success = 0;

}  // namespace

struct Nvml::Api {
    int (*init)() = nullptr;
    int (*shutdown)() = nullptr;
    int (*byPciBusId)(const char*, Device*) = nullptr;
    int (*utilization)(Device, Utilization*) = nullptr;
    int (*memory)(Device, Memory*) = nullptr;
    int (*name)(Device, char*, unsigned int) = nullptr;
};

namespace {

template <typename F>
bool bind(void* handle, const char* symbol, F& out)
{
    // dlsym returns void*, so the address is cast to the function-pointer type of the field it
    // fills.
    out = reinterpret_cast<F>(dlsym(handle, symbol));
    return out != nullptr;
}

}  // namespace

Nvml::Nvml(std::string library) : library_(std::move(library)) {}

Nvml::~Nvml()
{
    if (api_) api_->shutdown();
    delete api_;
    if (handle_) dlclose(handle_);
}

bool Nvml::ready()
{
    // tried_ makes a failed load final: later calls return false without opening the library
    // again.
    if (tried_) return api_ != nullptr;
    tried_ = true;
    handle_ = dlopen(library_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) return false;
    auto api = std::make_unique<Api>();
    const bool bound = bind(handle_, "nvmlInit_v2", api->init) && bind(handle_, "nvmlShutdown", api->shutdown) &&
                       bind(handle_, "nvmlDeviceGetHandleByPciBusId_v2", api->byPciBusId) &&
                       bind(handle_, "nvmlDeviceGetUtilizationRates", api->utilization) &&
                       bind(handle_, "nvmlDeviceGetMemoryInfo", api->memory) &&
                       bind(handle_, "nvmlDeviceGetName", api->name);
    // init runs only after every symbol is bound. On failure the handle is closed and cleared, and
    // the unique_ptr frees the table, so the destructor has nothing to undo.
    if (!bound || api->init() != success) {
        dlclose(handle_);
        handle_ = nullptr;
        return false;
    }
    api_ = api.release();
    return true;
}

std::optional<Nvml::Stats> Nvml::stats(const std::string& pciAddress)
{
    Device device = nullptr;
    if (!ready() || api_->byPciBusId(pciAddress.c_str(), &device) != success) return std::nullopt;
    Utilization u{};
    if (api_->utilization(device, &u) != success) return std::nullopt;
    Stats s;
    // The percentage becomes a fraction: 57 gives 0.57, and anything above 100 is clamped to 1.
    s.utilization = std::clamp(double(u.gpu) / 100.0, 0.0, 1.0);
    Memory m{};
    // More in use than the card has is a broken answer.
    if (api_->memory(device, &m) == success && m.used <= std::min<unsigned long long>(m.total, readings::mostBytes))
        s.memoryInUse = m.used;
    return s;
}

std::optional<QString> Nvml::name(const std::string& pciAddress)
{
    Device device = nullptr;
    if (!ready() || api_->byPciBusId(pciAddress.c_str(), &device) != success) return std::nullopt;
    char text[96] = {};
    // The library is offered one byte less than the buffer, so the last byte stays zero and
    // fromUtf8 always finds a terminator.
    if (api_->name(device, text, sizeof text - 1) != success) return std::nullopt;
    QString s = QString::fromUtf8(text).trimmed();
    if (s.isEmpty()) return std::nullopt;
    return s;
}

}  // namespace linuxsys::gpuload
