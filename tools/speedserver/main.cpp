// kestrova-speedserver: the loopback speed-test server on its own, for measuring the client by hand.
//   kestrova-speedserver [--send-mbit R] [--read-mbit R] [--ca-out FILE]
// Prints the port it listens on (127.0.0.1), then serves until interrupted.
#include "SpeedServer.h"
#include "TestCertificates.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    double sendMbit = 0, readMbit = 0;
    std::string caOut;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--send-mbit")) sendMbit = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--read-mbit")) readMbit = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--ca-out")) caOut = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: %s [--send-mbit R] [--read-mbit R] [--ca-out FILE]\n", argv[0]);
            return 2;
        }
    }
    const auto certs = speedserver::TestCertificates::generate({"intl.test", "maker.test"});
    if (certs.caPem.empty()) return 1;
    if (!caOut.empty()) std::ofstream(caOut) << certs.caPem;

    speedserver::SpeedServer server(certs.leafPem, certs.leafKeyPem);
    if (!server.start()) return 1;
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
    return 0;
}
