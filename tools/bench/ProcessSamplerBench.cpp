// kestrova-bench-processes [--processes N] [--rounds N]
// Times the process sampler on this machine's /proc and on a generated /proc of N processes
// (default 1000): the first sample (paths and group keys read), a steady sample (caches warm), the
// naming of every group, and one thread list per process without its wait. Each figure is wall time
// and, in brackets, the CPU time of the measuring thread, which a busy machine does not inflate.
// The generated tree lives in memory (/dev/shm, or $TMPDIR when set) as /proc does: on a disk's file
// system each read of a file rewritten since would also write its access time to the journal.
#include "readings/ProcessSampler.h"
#include "testing/FakeClock.h"
#include "Timing.h"
#include "ToolArguments.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

double msSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// A status file shaped like the kernel's (about 1.4 KB), so reading and scanning cost what they do.
std::string statusText(int pid, const std::string& name, int threads)
{
    std::string s = "Name:\t" + name + "\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t" + std::to_string(pid) +
                    "\nNgid:\t0\nPid:\t" + std::to_string(pid) +
                    "\nPPid:\t1\nTracerPid:\t0\nUid:\t1000\t1000\t1000\t1000\nGid:\t1000\t1000\t1000\t1000\n"
                    "FDSize:\t64\nGroups:\t24 27 1000\nNStgid:\t" + std::to_string(pid) + "\nNSpid:\t" + std::to_string(pid) +
                    "\nNSpgid:\t1\nNSsid:\t1\nKthread:\t0\nVmPeak:\t  300000 kB\nVmSize:\t  290000 kB\nVmLck:\t       0 kB\n"
                    "VmPin:\t       0 kB\nVmHWM:\t   52000 kB\nVmRSS:\t   50000 kB\nRssAnon:\t   20000 kB\n"
                    "RssFile:\t   29000 kB\nRssShmem:\t    1000 kB\nVmData:\t   40000 kB\nVmStk:\t     132 kB\n"
                    "VmExe:\t     200 kB\nVmLib:\t   30000 kB\nVmPTE:\t     300 kB\nVmSwap:\t     512 kB\n"
                    "HugetlbPages:\t       0 kB\nCoreDumping:\t0\nTHP_enabled:\t1\nuntag_mask:\t0xffffffffffffffff\nThreads:\t" +
                    std::to_string(threads) +
                    "\nSigQ:\t0/96347\nSigPnd:\t0000000000000000\nShdPnd:\t0000000000000000\nSigBlk:\t0000000000000000\n"
                    "SigIgn:\t0000000000001000\nSigCgt:\t0000000180014eff\nCapInh:\t0000000000000000\n"
                    "CapPrm:\t0000000000000000\nCapEff:\t0000000000000000\nCapBnd:\t000001ffffffffff\n"
                    "CapAmb:\t0000000000000000\nNoNewPrivs:\t0\nSeccomp:\t0\nSeccomp_filters:\t0\n"
                    "Speculation_Store_Bypass:\tthread vulnerable\nSpeculationIndirectBranch:\tconditional enabled\n"
                    "Cpus_allowed:\tff\nCpus_allowed_list:\t0-7\nMems_allowed:\t00000001\nMems_allowed_list:\t0\n"
                    "voluntary_ctxt_switches:\t1234\nnonvoluntary_ctxt_switches:\t56\n";
    return s;
}

std::string statText(int pid, const std::string& name, uint64_t ticks, int threads)
{
    return std::to_string(pid) + " (" + name + ") S 1 " + std::to_string(pid) + " " + std::to_string(pid) +
           " 0 -1 4194560 5000 0 10 0 " + std::to_string(ticks) + " " + std::to_string(ticks / 3) +
           " 0 0 20 0 " + std::to_string(threads) +
           " 0 4000 300000000 12500 18446744073709551615 1 1 0 0 0 0 0 4096 1256 0 0 0 17 1 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
}

// Written over in place, without truncating first: a kernel file is the same file from one read to
// the next, and a truncated file of the memory file system would hand the next reader a freshly
// allocated page, a cost /proc never has.
void write(const fs::path& p, const std::string& text)
{
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::pwrite(fd, text.data(), text.size(), 0) == ssize_t(text.size())) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > off_t(text.size())) (void)::ftruncate(fd, off_t(text.size()));
    }
    ::close(fd);
}

// N processes of a desktop's mix: a third inside application bundles, the rest plain programs with
// shared names; each with 1 to 8 threads.
void generate(const fs::path& root, int count, uint64_t round)
{
    // A machine with swap but none in use, as most are.
    if (round == 0) {
        fs::create_directories(root / "proc");
        write(root / "proc" / "meminfo", "MemTotal: 16000000 kB\nSwapTotal: 2000000 kB\nSwapFree: 2000000 kB\n");
    }
    for (int i = 0; i < count; ++i) {
        int pid = 1000 + i;
        int threads = 1 + i % 8;
        std::string name = i % 3 == 0 ? "App" + std::to_string(i % 40) : "prog" + std::to_string(i % 150);
        fs::path dir = root / "proc" / std::to_string(pid);
        if (round == 0) {
            fs::create_directories(dir);
            std::string exe = i % 3 == 0 ? "/opt/" + name + ".app/Contents/MacOS/" + name : "/usr/bin/" + name;
            fs::create_symlink(exe, dir / "exe");
            write(dir / "cmdline", exe + std::string("\0--flag\0", 8));
            write(dir / "status", statusText(pid, name, threads));
            write(dir / "statm", "72500 12500 7500 50 0 10000 0\n");
        }
        write(dir / "stat", statText(pid, name, 100 + round * (i % 7), threads));
        for (int t = 0; t < threads; ++t) {
            fs::path task = dir / "task" / std::to_string(pid * 10 + t);
            if (round == 0) fs::create_directories(task);
            write(task / "stat", statText(pid * 10 + t, name, 10 + round, 1));
            write(task / "schedstat", std::to_string(1000000 * (t + 1) + round) + " 0 0\n");
        }
    }
}

void measure(const char* label, const platform::SysFs& tree, int rounds, const std::function<void(uint64_t)>& advance)
{
    ProcessSampler sampler(tree);
    auto t0 = std::chrono::steady_clock::now();
    double c0 = bench::threadCpuMs();
    sampler.sample();
    double first = msSince(t0), firstCpu = bench::threadCpuMs() - c0;
    double perFirst = first * 1000 / double(std::max<int64_t>(1, sampler.readableCount()));

    double steady = 0, steadyCpu = 0;
    std::optional<std::vector<ProcessUsage>> groups;
    for (int r = 1; r <= rounds; ++r) {
        advance(uint64_t(r));
        auto t = std::chrono::steady_clock::now();
        double c = bench::threadCpuMs();
        groups = sampler.sample();
        steadyCpu += bench::threadCpuMs() - c;
        steady += msSince(t);
    }
    steady /= rounds;
    steadyCpu /= rounds;

    auto t1 = std::chrono::steady_clock::now();
    double c1 = bench::threadCpuMs();
    auto named = sampler.finalize(groups.value_or(std::vector<ProcessUsage>{}));
    double naming = msSince(t1), namingCpu = bench::threadCpuMs() - c1;

    size_t threadCount = 0;
    auto t2 = std::chrono::steady_clock::now();
    platform::FakeClock clock;
    for (const auto& g : named)
        for (const auto& c : g.children)
            threadCount += ProcessSampler::threads(c.id, tree, clock, [&] { clock.advance(0.25); }).size();
    double threads = msSince(t2);

    int64_t processes = sampler.readableCount();
    double n = double(std::max<int64_t>(1, processes));
    // Kernel threads cost one read each before they are left out.
    double pids = double(std::max<size_t>(1, sampler.listAllPIDs().size()));
    std::printf("%s: %lld processes (%lld listed, %.0f pids with kernel threads, %zu groups), %zu threads\n", label,
                (long long)processes, (long long)sampler.totalCount(), pids, named.size(), threadCount);
    std::printf("  first sample   %8.2f ms  %6.2f us/process  (cpu %6.2f us/process)\n", first, perFirst,
                firstCpu * 1000 / n);
    std::printf("  steady sample  %8.2f ms  %6.2f us/process  %6.2f us/pid  (cpu %6.2f us/process, mean of %d)\n",
                steady, steady * 1000 / n, steady * 1000 / pids, steadyCpu * 1000 / n, rounds);
    std::printf("  name all       %8.2f ms  %6.2f us/process  (cpu %6.2f us/process)\n", naming, naming * 1000 / n,
                namingCpu * 1000 / n);
    std::printf("  thread lists   %8.2f ms  %6.2f us/thread   (two readings each, no wait)\n", threads,
                threadCount ? threads * 1000 / double(threadCount) : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 1000, rounds = 20;
    toolargs::parse(argc, argv, {toolargs::number("--processes", count, 1), toolargs::number("--rounds", rounds, 1)},
                    "usage: kestrova-bench-processes [--processes N] [--rounds N]\n"
                    "  --processes N  processes in the generated /proc (default 1000)\n"
                    "  --rounds N     samples timed per figure (default 20)\n");
    QCoreApplication app(argc, argv);

    measure("this machine", platform::SysFs::system(), rounds, [](uint64_t) {});

    std::error_code ec;
    const fs::path base = !std::getenv("TMPDIR") && fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    std::string tmpl = (base / "kestrova-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return 1;
    fs::path root(tmpl);
    generate(root, count, 0);
    measure(("generated /proc of " + std::to_string(count) + " in " + base.string()).c_str(), platform::SysFs(root.string()), rounds,
            [&](uint64_t r) { generate(root, count, r); });
    fs::remove_all(root);
    return 0;
}
