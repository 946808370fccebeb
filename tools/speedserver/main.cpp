// kestrova-speedserver: the loopback speed-test server on its own, for measuring the client by hand.
//   kestrova-speedserver [--listen ADDRESS] [--send-mbit R] [--read-mbit R] [--ca-out FILE]
// Prints the port it listens on (127.0.0.1 unless told), then serves until interrupted; then prints
// what it saw: transfer requests per direction, body bytes sent and read, "100 Continue" answers.
#include "SpeedServer.h"
#include "TestCertificates.h"
#include "ToolArguments.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    double sendMbit = 0, readMbit = 0;
    std::string caOut, address = "127.0.0.1";
    toolargs::parse(argc, argv,
                    {toolargs::text("--listen", address), toolargs::number("--send-mbit", sendMbit),
                     toolargs::number("--read-mbit", readMbit), toolargs::text("--ca-out", caOut)},
                    "usage: kestrova-speedserver [--listen ADDRESS] [--send-mbit R] [--read-mbit R] [--ca-out FILE]\n"
                    "  --listen ADDRESS  the address to serve on (default 127.0.0.1)\n"
                    "  --send-mbit R     pace the downloads at R Mbit/s (default: unpaced)\n"
                    "  --read-mbit R     pace the uploads at R Mbit/s (default: unpaced)\n"
                    "  --ca-out FILE     write the certificate authority the clients must trust to FILE\n");
    const auto certs = speedserver::TestCertificates::generate({"intl.test", "maker.test"});
    if (certs.caPem.empty()) return 1;
    if (!caOut.empty()) std::ofstream(caOut) << certs.caPem;

    speedserver::SpeedServer server(certs.leafPem, certs.leafKeyPem);
    if (!server.start(address)) return 1;
    server.setSendRate(sendMbit * 1e6 / 8);
    server.setReadRate(readMbit * 1e6 / 8);
    std::printf("%u\n", unsigned(server.port()));
    std::fflush(stdout);

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    int sig = 0;
    sigwait(&set, &sig);
    server.stop();
    // Transfers only: the latency probe's HEAD of the download path is no transfer.
    int downs = 0, ups = 0;
    for (const auto& r : server.requestsSeen()) {
        const bool down = r.path == "/__down" || r.path == "/kestrova-speed/v1/down";
        const bool up = r.path == "/__up" || r.path == "/kestrova-speed/v1/up";
        downs += down && r.method == "GET";
        ups += up && r.method == "POST";
    }
    std::printf("requests-down=%d requests-up=%d sent=%lld read=%lld continues=%d\n", downs, ups,
                static_cast<long long>(server.bodyBytesSent()), static_cast<long long>(server.bodyBytesRead()),
                server.continuesSent());
    return 0;
}
