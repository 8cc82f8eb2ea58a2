// Every verb's command line as a user meets it: --help and -h, a bad option, --opt=value,
// --json read back against the text form, the command names and the bash completion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Kovcli.h"
#include "SeriesFiles.h"
#include "Slurp.h"
#include "TempDir.h"

namespace kov::test {
namespace {

// The verbs that still read their own arguments; each leaves this list once it is declared.
const std::set<std::string> kOwnArguments = {"help"};

// Every test gets its own fixture object, and with it a fresh folder holding s.nld and a newly
// parsed description of the verbs, so output names such as a.nld can be reused from test to test.
// Commands run inside that folder, which is why they name files without a path.
class KovcliCli : public ::testing::Test {
protected:
    void SetUp() override {
        WriteSineSeries(dir / "s.nld", 512, 3);
        const CliRun run = RunKovcliIn(dir.path(), "--describe");
        // A fatal failure in SetUp keeps the test body from running, so no test works on a missing
        // description. The check comes before the parse, which would throw on output that is not
        // JSON.
        ASSERT_EQ(run.status, 0);
        description = nlohmann::json::parse(run.out);
    }
    CliRun run(const std::string& args) const { return RunKovcliIn(dir.path(), args); }

    TempDir dir{"kovcli-cli"};
    nlohmann::json description;
};

TEST_F(KovcliCli, EveryDeclaredVerbHelpsOnStandardOutputAndNamesABadOption) {
    int declared = 0;
    // The verbs and their options come from the program's own description, so a newly declared
    // verb is covered without a new case here.
    for (const nlohmann::json& verb : description["verbs"]) {
        const std::string name = verb["name"];
        if (kOwnArguments.contains(name)) {
            continue;
        }
        ++declared;
        const CliRun help = run(name + " --help");
        EXPECT_EQ(help.status, 0) << name;
        EXPECT_EQ(help.err, "") << name;
        // rfind with start position 0 can only match at the beginning, so this demands that the
        // help opens with the usage line.
        EXPECT_EQ(help.out.rfind("usage: kovcli " + name, 0), 0u) << name;
        for (const nlohmann::json& option : verb["options"]) {
            for (const std::string n : option["names"]) {
                EXPECT_NE(help.out.find(n), std::string::npos) << name << " " << n;
            }
            // Options with an empty value field, and entries without names, have no default to
            // look for. An empty default must be shown as "(default: none"; the closing bracket is
            // left out of the search so that more text may follow the default.
            if (!option["value"].get<std::string>().empty() && !option["names"].empty()) {
                const std::string line =
                    "(default: " + (option["default"].get<std::string>().empty()
                                        ? std::string("none")
                                        : option["default"].get<std::string>());
                EXPECT_NE(help.out.find(line), std::string::npos) << name << " " << line;
            }
            if (!option["unit"].get<std::string>().empty()) {
                EXPECT_NE(help.out.find("unit: " + option["unit"].get<std::string>()),
                          std::string::npos)
                    << name;
            }
        }
        EXPECT_EQ(run(name + " -h").out, help.out) << name;

        const CliRun bad = run(name + " --no-such-option s.nld");
        EXPECT_EQ(bad.status, 2) << name;
        EXPECT_EQ(bad.out, "") << name;
        EXPECT_NE(bad.err.find("kovcli " + name + ": unknown option --no-such-option"),
                  std::string::npos)
            << bad.err;
    }
    // Guards against a loop that checked too little: an empty or shortened verb list would
    // otherwise pass. The number has to change whenever a verb is declared or removed.
    EXPECT_EQ(declared, 17);
}

// The "key: value" lines of a text form.
std::map<std::string, std::string> keys(const std::string& text) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Splits at the first ": ", so a value may contain further colons. Lines without the
        // separator are dropped, and a repeated key keeps its last value.
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos) {
            out[line.substr(0, colon)] = line.substr(colon + 2);
        }
    }
    return out;
}

// A number of the text form against the JSON one, equal up to the text's last digit.
void expectSameNumber(double json, const std::string& text, const std::string& what) {
    // The printed digits set the tolerance. For "1.25e-3" the mantissa has 2 decimals and the
    // exponent is -3, so the last digit is worth 1e-5 and the JSON number may differ by half of
    // that. The factor slightly above 0.5 leaves room for rounding when a value falls exactly
    // between two digits.
    const std::size_t e = text.find_first_of("eE");
    const std::string mantissa = text.substr(0, e);
    const std::size_t point = mantissa.find('.');
    const int decimals = point == std::string::npos ? 0 : int(mantissa.size() - point - 1);
    const int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
    const double lastDigit = std::pow(10.0, exponent - decimals);
    EXPECT_LE(std::abs(json - std::strtod(text.c_str(), nullptr)), 0.5000001 * lastDigit)
        << what << ": " << json << " vs " << text;
}

// One value of the text form against the JSON one; a value of parts ("fit: 22 69", "rank: 3 of
// 20", labels) is an array of them.
void expectSameValue(const nlohmann::json& json, const std::string& text, const std::string& what) {
    if (json.is_array()) {
        std::istringstream in(text);
        std::vector<std::string> parts;
        for (std::string part; in >> part;) {
            // The word "of" only joins parts, so "3 of 20" is compared with the array [3, 20].
            if (part != "of") {
                parts.push_back(part);
            }
        }
        // The sizes must agree before the loop indexes json by the parts of the text. The
        // assertion leaves only this function, so the caller goes on to its next key.
        ASSERT_EQ(parts.size(), json.size()) << what << ": " << text;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            expectSameValue(json[i], parts[i], what);
        }
    } else if (json.is_number()) {
        expectSameNumber(json.get<double>(), text, what);
    } else if (json.is_string()) {
        EXPECT_EQ(json.get<std::string>(), text) << what;
    } else {
        EXPECT_EQ(text, "nan") << what;  // JSON writes a non-finite number as null
    }
}

// A series of uniform noise as a text table.
void writeNoise(const std::filesystem::path& file, int rows) {
    // The fixed seed repeats the same noise on every run, and the compared commands all read the
    // one file written from it.
    std::mt19937 generator(1);
    std::uniform_real_distribution<double> uniform;
    std::ofstream out(file);
    for (int i = 0; i < rows; ++i) {
        out << uniform(generator) << "\n";
    }
}

TEST_F(KovcliCli, OptionEqualsValueAndJsonGiveTheTextFormsResults) {
    // Some of the cases below read l.nld and n.txt, so both must exist before the loop starts.
    ASSERT_EQ(run("flow --size 4096 -o l.nld").status, 0);
    writeNoise(dir / "n.txt", 2000);
    // Both strings ask for the same result. The commands case also swaps the numbers 301 and 402
    // for the names acf and plot-x, and the surrogate case writes to two different files, so its
    // printed text must not depend on the output name.
    struct Case {
        const char* spaced;  // --opt value
        const char* equals;  // --opt=value
    };
    const Case cases[] = {
        {"eval 'x * y' --x 3 --y -0.5", "eval 'x * y' --x=3 --y=-0.5"},
        {"poincare s.nld -o p.txt --level 0.1", "poincare s.nld -o p.txt --level=0.1"},
        {"rqa s.nld --delay 2 --dim 2 --radius 0.3", "rqa s.nld --delay=2 --dim=2 --radius=0.3"},
        {"rqa s.nld --delay 2 --dim 2 --rate 0.1 --cross 1 --joint",
         "rqa s.nld --delay=2 --dim=2 --rate=0.1 --cross=1 --joint"},
        {"commands --load s.nld 301 402", "commands --load=s.nld acf plot-x"},
        {"info s.nld --sample-time 0.5", "info s.nld --sample-time=0.5"},
        {"lyapmax l.nld --delay 2 --dim 3", "lyapmax l.nld --delay=2 --dim=3"},
        {"lyapmax l.nld --delay 2 --dim 3 --fit 20:60",
         "lyapmax l.nld --delay=2 --dim=3 --fit=20:60"},
        {"d2 l.nld --delay 2 --dim-max 4 --pairs 1e6",
         "d2 l.nld --delay=2 --dim-max=4 --pairs=1e6"},
        {"mi n.txt --max-delay 10", "mi n.txt --max-delay=10"},
        {"fnn n.txt --delay 1 --dim-max 4", "fnn n.txt --delay=1 --dim-max=4"},
        {"surrogate l.nld --method phase --test 9 -o a.nld",
         "surrogate l.nld --method=phase --test=9 -o b.nld"},
    };
    for (const Case& c : cases) {
        const CliRun text = run(c.spaced);
        ASSERT_EQ(text.status, 0) << c.spaced << text.err;
        EXPECT_EQ(run(c.equals).out, text.out) << c.equals;
        const CliRun json = run(std::string(c.equals) + " --json");
        ASSERT_EQ(json.status, 0) << c.equals;
        const nlohmann::json object = nlohmann::json::parse(json.out);
        EXPECT_TRUE(object["version"].is_string());
        std::map<std::string, std::string> lines = keys(text.out);
        // A bare result has no key to split on, so it is filed under "value", the key the JSON
        // form uses, after its final newline is cut off.
        if (lines.empty()) {
            lines["value"] = text.out.substr(0, text.out.size() - 1);  // eval: the bare number
        }
        for (const auto& [key, value] : lines) {
            // The object is const, and operator[] on a const JSON object requires the key to
            // exist, hence the fatal check first. The comparison goes one way: a key found only in
            // the JSON is not reported.
            ASSERT_TRUE(object.contains(key)) << c.equals << " " << key;
            expectSameValue(object[key], value, std::string(c.equals) + " " + key);
        }
        // The text form's warnings on standard error are the JSON form's warnings.
        std::vector<std::string> warnings;
        std::istringstream err(text.err);
        for (std::string line; std::getline(err, line);) {
            const std::size_t at = line.find(": warning: ");
            if (at != std::string::npos) {
                // 11 is the length of ": warning: ", so what is kept is the message without the
                // program's prefix.
                warnings.push_back(line.substr(at + 11));
            }
        }
        // With no warnings the vector converts to an empty array, so the JSON must then carry an
        // empty "warnings" list and not leave the key out.
        EXPECT_EQ(object["warnings"], nlohmann::json(warnings)) << c.equals;
        EXPECT_EQ(json.err, "") << c.equals;
    }
}

TEST_F(KovcliCli, TheJsonGoesWithTheSummaryToStandardErrorWhenTheCurveGoesToStandardOutput) {
    const CliRun r = run("mi s.nld --max-delay 5 -o - --json");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("delay\ttime\tI(nats)\n0\t0\t", 0), 0u) << r.out;
    // The whole of standard error has to parse as one JSON document, so a stray plain-text line
    // there would make this throw.
    EXPECT_TRUE(nlohmann::json::parse(r.err).contains("first_minimum")) << r.err;
}

TEST_F(KovcliCli, FilesAreTheSameWithOptionEqualsValue) {
    // In the first pair the value itself begins with a dash: "-y-z" must be taken as the value of
    // --x in both spellings and not as another option.
    const char* cases[][2] = {
        {"flow --size 300 --x -y-z -o a.nld", "flow --size=300 --x=-y-z -o b.nld"},
        {"scene s.nld --phi 30 -o a.nld", "scene s.nld --phi=30 -o b.nld"},
        {"plot --load s.nld 402 --size 320x240 -o a.nld.png",
         "plot --load=s.nld 402 --size=320x240 -o b.nld.png"},
        {"recur s.nld --delay 2 --dim 2 --x-size 64 --y-size 48 -o a.nld",
         "recur s.nld --delay=2 --dim=2 --x-size=64 --y-size=48 -o b.nld"},
        {"surrogate s.nld --method iaaft --seed 3 --column 1 -o a.nld",
         "surrogate s.nld --method=iaaft --seed=3 --column=1 -o b.nld"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(c[0]).status, 0) << c[0];
        ASSERT_EQ(run(c[1]).status, 0) << c[1];
        // The file to compare is derived from the command line, so a new case must write a.nld and
        // b.nld, or a.nld.png and b.nld.png. Later cases overwrite the files of earlier ones,
        // which is why both statuses are asserted before reading.
        const std::string a = std::regex_search(c[0], std::regex("png")) ? "a.nld.png" : "a.nld";
        const std::string b = std::regex_search(c[1], std::regex("png")) ? "b.nld.png" : "b.nld";
        EXPECT_EQ(slurp(dir / a), slurp(dir / b)) << c[0];
        // Two empty files would compare equal as well, so one of them is checked for content.
        EXPECT_FALSE(slurp(dir / a).empty()) << c[0];
    }
}

TEST_F(KovcliCli, RefusalsKeepTheirStatuses) {
    // The mistakes vary in kind: a value that is no number (--level=abc), a choice that does not
    // exist (--norm=taxi), an option given twice (--delay) and a bare verb (info). Each must end
    // with status 2, print nothing on standard output and show the usage on standard error.
    const std::pair<const char*, int> cases[] = {
        {"poincare s.nld --delay 2 -o p.txt", 2},
        {"poincare s.nld --level=abc -o p.txt", 2},
        {"rqa s.nld --delay 2 --dim 2", 2},
        {"rqa s.nld --delay 2 --dim 2 --radius 0.1 --norm=taxi", 2},
        {"commands --load s.nld no-such-command", 2},
        {"commands --ascii", 2},
        {"plot --load s.nld 402 -o a.gif", 2},
        {"macro", 2},
        {"scene s.nld", 2},
        {"exchange stray", 2},
        {"lyaconv s.nld --delay 1", 2},
        {"info", 2},
        {"info s.nld --csv", 2},
        {"recur s.nld --delay 1 -o r.pgm", 2},
        {"lyapmax s.nld --delay 1 --dim 2 --fit=5", 2},
        {"d2 s.nld --delay 1 --dim-max 3 --norm=taxi", 2},
        {"mi s.nld --bins=x", 2},
        {"fnn s.nld --delay 1 --delay 2", 2},
        {"surrogate s.nld --method phase", 2},
    };
    for (const auto& [args, status] : cases) {
        const CliRun r = run(args);
        EXPECT_EQ(r.status, status) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err.find("usage: kovcli"), std::string::npos) << args;
    }
}

TEST_F(KovcliCli, PlotTakesCommandNamesAsIds) {
    ASSERT_EQ(run("plot --load s.nld acf plot-acf-x -o a.png").status, 0);
    ASSERT_EQ(run("plot --load s.nld 301 414 -o b.png").status, 0);
    const std::string a = slurp(dir / "a.png");
    EXPECT_FALSE(a.empty());
    // The names acf and plot-acf-x stand for 301 and 414, so the two pictures must match byte for
    // byte.
    EXPECT_EQ(a, slurp(dir / "b.png"));
}

TEST_F(KovcliCli, TheCommandListNamesEveryCommandOnce) {
    const CliRun list = run("commands --list --json");
    ASSERT_EQ(list.status, 0);
    const nlohmann::json commands = nlohmann::json::parse(list.out)["commands"];
    std::set<int> ids;
    std::set<std::string> names;
    for (const nlohmann::json& c : commands) {
        // insert reports false in second when the element is already there, so a duplicate id or
        // name fails at the entry that repeats it.
        EXPECT_TRUE(ids.insert(c["id"].get<int>()).second) << c;
        EXPECT_TRUE(names.insert(c["name"].get<std::string>()).second) << c;
        // Lowercase letters and digits in groups joined by single hyphens; a leading, trailing or
        // doubled hyphen fails.
        EXPECT_TRUE(
            std::regex_match(c["name"].get<std::string>(), std::regex("[a-z0-9]+(-[a-z0-9]+)*")))
            << c;
    }
    EXPECT_TRUE(names.contains("plot-acf-x") && names.contains("correlation-dimension"));
    const CliRun table = run("commands --list");
    EXPECT_NE(table.out.find("414   plot-acf-x"), std::string::npos);
    EXPECT_NE(table.out.find("Plot > Autocorrelation > Only x(t)"), std::string::npos);
}

// The words bash's completion offers for the command line `words` (the last one being typed).
std::string complete(const std::string& words) {
    // Imitates what bash sets up before calling a completion function: the words go into
    // COMP_WORDS and COMP_CWORD gets the index of the last one. The words are pasted in as shell
    // text, so '' in a test becomes an empty word, as after typing a space.
    const std::string script = std::string("source '") + KOV_BASH_COMPLETION + "'; COMP_WORDS=(" +
                               words +
                               "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kovcli; "
                               "echo \"${COMPREPLY[*]}\"";
    // The script is passed inside single quotes, so each quote within it becomes '\'', which
    // closes the string, adds a literal quote and opens it again.
    const std::string command =
        "bash -c '" + std::regex_replace(script, std::regex("'"), "'\\''") + "'";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char chunk[4096];
    // If the shell could not be started, pipe is null, the loop is skipped and the empty result
    // fails the caller's comparison.
    while (pipe && std::fgets(chunk, sizeof chunk, pipe)) {
        out += chunk;
    }
    if (pipe) {
        pclose(pipe);
    }
    return out;
}

TEST(KovcliCompletion, BashOffersVerbsOptionsAndCommandNames) {
    // The comparison is exact: the order of the offers counts, a single space separates them, and
    // the newline comes from echo.
    EXPECT_EQ(complete("kovcli l"), "lyaconv lyapmax\n");
    EXPECT_EQ(complete("kovcli poincare --l"), "--level\n");
    EXPECT_EQ(complete("kovcli d2 x.nld --pl"), "--plateau\n");
    EXPECT_EQ(complete("kovcli rqa x.nld --norm e"), "euclid\n");
    EXPECT_EQ(complete("kovcli surrogate x.nld --method ''"), "phase iaaft\n");
    EXPECT_EQ(complete("kovcli plot --load x.nld plot-acf-"),
              "plot-acf-x plot-acf-y plot-acf-z plot-acf-user\n");
}

}  // namespace
}  // namespace kov::test
