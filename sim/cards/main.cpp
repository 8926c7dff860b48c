// The card server simulator program: `cards --port N [--cards FILE] [--fault NAME] [--compress] [--greeting HEX]`.
// Prints "card server listening on port N" once it listens, a line per request, and stops on SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <pthread.h>
#include <string>

#include "sim/cards/CardServer.h"

namespace {

void Usage() {
    std::cerr << "usage: cards --port N [--bind ADDRESS] [--cards FILE] [--fault none|no-greeting|short-reply|silent|mute]\n"
                 "             [--compress] [--greeting HEX] [--code-page NAME]\n";
}

// strtoul accepts a leading minus and negates the result, so text[0] is checked. end must reach
// the terminating zero, so "80x" fails, and errno catches values out of range.
bool ParseUnsigned(const char* text, int base, unsigned long max, unsigned long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, base);
    return errno == 0 && end != text && *end == '\0' && value <= max && text[0] != '-';
}

}  // namespace

int main(int argc, char** argv) {
    cards::ServerOptions options;
    // The default table lives in the directory named by the build-time macro T7_DEMO_DATA; --cards
    // overrides it.
    std::string tablePath = std::string(T7_DEMO_DATA) + "/cards.txt";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        unsigned long number = 0;
        // A flag whose value is missing or fails to parse falls through to the usage branch and
        // exit code 2.
        if (arg == "--port" && hasValue && ParseUnsigned(argv[i + 1], 10, 65535, number)) {
            options.port = static_cast<uint16_t>(number);
            ++i;
        } else if (arg == "--bind" && hasValue) {
            options.bindAddress = argv[++i];
        } else if (arg == "--cards" && hasValue) {
            tablePath = argv[++i];
        } else if (arg == "--fault" && hasValue && cards::ParseFault(argv[i + 1], options.fault)) {
            ++i;
        } else if (arg == "--compress") {
            options.compress = true;
        } else if (arg == "--greeting" && hasValue && ParseUnsigned(argv[i + 1], 16, 0xFFFFFFFFul, number)) {
            options.greeting = static_cast<uint32_t>(number);
            ++i;
        } else if (arg == "--code-page" && hasValue) {
            options.codePage = argv[++i];
        } else {
            Usage();
            return 2;
        }
    }

    // SIGTERM and SIGINT are taken by sigwait below, in no other thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // The mask is set before Start, so every thread the server starts inherits it. The signals
    // then stay pending until sigwait takes them, instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        // A malformed or unreadable table ends the program with exit code 1 before anything
        // listens.
        options.table = cards::LoadCardTable(tablePath);
        cards::CardServer server(std::move(options), [](const std::string& line) {
            std::cout << line << std::endl;
        });
        server.Start();
        // Printed only after Start returns, so a reader of the output knows the port is open. With
        // --port 0 it shows the port that was actually chosen.
        std::cout << "card server listening on port " << server.Port() << std::endl;
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // Stop waits for the server's threads before the count is printed, so no request is still
        // being counted.
        server.Stop();
        std::cout << "card server stopped (" << server.Requests() << " requests)" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "cards: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
