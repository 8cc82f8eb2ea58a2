#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct CliRun {
    std::string out;
    int status;
};

// Runs kovcli with the given arguments (already quoted for the shell) and collects stdout.
CliRun kovcli(const std::string& args) {
    const std::string command = std::string(KOVCLI_PATH) + " " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    CliRun run{{}, -1};
    if (pipe == nullptr) {
        return run;
    }
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
        run.out += chunk;
    }
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

TEST(KovcliEval, PrintsTheValueOrTheParserError) {
    struct Case {
        const char* args;
        const char* out;
        int status;
    };
    const Case cases[] = {
        {"eval '1 + 2 * 3'", "7\n", 0},
        {"eval 'x * y + z' --x 2 --y 3 --z 0.5", "6.5\n", 0},
        {"eval --z 4 'sqrt z'", "2\n", 0},
        {"eval '-2 ^ 2'", "4\n", 0},
        {"eval 'PI'", "3.1415926535897931\n", 0},
        {"eval '1/0'", "inf\n", 0},
        {"eval '2 3'", "ERROR: (3) at 3 - Eingabefehler: Kein Operator\n", 1},
        {"eval ''", "ERROR: (3) at 1 - Eingabefehler: Zahl erwartet\n", 1},
        {"eval '(1 + 2'", "ERROR: (3) at 7 - Eingabefehler: Klammmer erwartet\n", 1},
        {"eval", "", 2},
        {"eval 1 --x", "", 2},
        {"eval 1 --x abc", "", 2},
        {"eval 1 2", "", 2},
    };
    for (const Case& c : cases) {
        const CliRun run = kovcli(c.args);
        EXPECT_EQ(run.out, c.out) << c.args;
        EXPECT_EQ(run.status, c.status) << c.args;
    }
}

}  // namespace
