// The `cards` program: starts on the port it is given, answers a dialogue, logs a line per request, and stops
// cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "channel/MarrowGate.h"

namespace {

// Holds the child's pid and the read end of its standard output. After the pipe fails, pid stays
// -1 and `out` stays null.
struct Program {
    pid_t pid = -1;
    FILE* out = nullptr;
};

Program Launch(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    // The child sends its standard output into the pipe, closes both pipe ends it inherited, and
    // runs T7_BIN_DIR/cards; if execv returns, it exits with 127.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char*> argv;
        const std::string program = std::string(T7_BIN_DIR) + "/cards";
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent closes the write end, so reads see end of file once the child exits.
    return {pid, ::fdopen(pipeFds[0], "r")};
}

// Reads one line of at most 511 characters with its newline removed; at end of file it returns an
// empty string.
std::string ReadLine(FILE* in) {
    char line[512];
    if (!std::fgets(line, sizeof line, in))
        return {};
    std::string s = line;
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

}  // namespace

TEST(CardsProgram, ServesOnItsPortLogsRequestsAndStopsOnSigterm) {
    // With port 0 the program takes a free port and names it in its first output line, which the
    // test then reads.
    Program p = Launch({"--port", "0", "--cards", std::string(T7_DEMO_DATA) + "/cards.txt", "--compress"});
    ASSERT_GT(p.pid, 0);
    const std::string first = ReadLine(p.out);
    const std::string prefix = "card server listening on port ";
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
    const std::string port = first.substr(prefix.size());

    ASSERT_EQ(ChanelOpen(marrow::CountedAddress("127.0.0.1:" + port).bytes), CHANEL_OK);
    const uint8_t greeting[] = {0x01};
    ASSERT_EQ(ChanelWrite(greeting, 1), CHANEL_OK);
    uint8_t reply[1024];
    int32_t size = sizeof reply;
    ASSERT_EQ(ChanelRead(reply, &size), CHANEL_OK);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(reply[0] | reply[1] << 8 | reply[2] << 16 | reply[3] << 24, 0x4E52444B);
    ChanelClose();

    EXPECT_NE(ReadLine(p.out).find(": greeting"), std::string::npos);
    ::kill(p.pid, SIGTERM);
    EXPECT_EQ(ReadLine(p.out), "card server stopped (1 requests)");
    int status = 0;
    ASSERT_EQ(::waitpid(p.pid, &status, 0), p.pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::fclose(p.out);
}

TEST(CardsProgram, RefusesUnknownOptionsAndAMissingTable) {
    // Each set must make the program exit nonzero: an unknown fault, a port above 65535, an
    // unknown option, and a table that cannot be read.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--fault", "sometimes"}, {"--port", "70000"}, {"--bogus"},
             {"--port", "0", "--cards", "/nonexistent/cards.txt"}}) {
        Program p = Launch(args);
        ASSERT_GT(p.pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(p.pid, &status, 0), p.pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0) << args[0];
        std::fclose(p.out);
    }
}
