// kovcli commands: a windowless workbench driven by command ids.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Arguments.h"
#include "CommandsRun.h"
#include "HeadlessShell.h"
#include "Preferences.h"
#include "SaveSelection.h"
#include "VerbOptions.h"
#include "Workbench.h"

namespace kovcli {

namespace {

struct CommandsOptions {
    std::optional<std::string> load;
    std::optional<std::string> ini;
    std::optional<int> saveMask;
    std::string saveFile;
    bool ascii = false;
    bool csv = false;
    std::optional<double> sampleTime;
    std::vector<int> ids;
};

int usageError(const char* verb, const char* usage, const char* what) {
    std::fprintf(stderr, "kovcli %s: %s\n", verb, what);
    std::fprintf(stderr, "usage: %s\n", usage);
    return 2;
}

// A whole decimal number, or nothing.
std::optional<CommandsOptions> parse(std::span<char* const> args, const char** error) {
    CommandsOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--load" || a == "--ini") {
            if (!hasValue) {
                *error = "missing FILE";
                return std::nullopt;
            }
            (a == "--load" ? o.load : o.ini) = args[++i];
        } else if (a == "--save") {
            if (i + 2 >= args.size()) {
                *error = "--save needs MASK and FILE";
                return std::nullopt;
            }
            o.saveMask = ParseIntArgument(args[++i]);
            o.saveFile = args[++i];
            if (!o.saveMask || *o.saveMask < 0 || *o.saveMask > kov::kSaveMaskMax) {
                *error = "MASK must be a number from 0 to 8192";
                return std::nullopt;
            }
        } else if (a == "--ascii") {
            o.ascii = true;
        } else if (a == "--csv") {
            o.csv = true;
        } else if (a == "--sample-time") {
            if (!hasValue || !(o.sampleTime = ParseSampleTime(args[++i]))) {
                *error = "--sample-time needs a number of seconds above 0";
                return std::nullopt;
            }
        } else if (const std::optional<int> id = ParseIntArgument(a)) {
            o.ids.push_back(*id);
        } else {
            *error = "command ids are numbers";
            return std::nullopt;
        }
    }
    if ((o.ascii || o.csv) && !o.saveMask) {
        *error = "--ascii and --csv belong to --save";
        return std::nullopt;
    }
    if (o.ascii && o.csv) {
        *error = "--save writes either --ascii or --csv";
        return std::nullopt;
    }
    return o;
}

// Sends one command; a started job is waited for until its completion has been handled.
bool carryOut(kov::Workbench& wb, int id) {
    using kov::CommandResult;
    const unsigned long before = wb.completionsHandled();
    const CommandResult result = wb.command(id);
    bool done = result == CommandResult::Done || result == CommandResult::AwaitPaint;
    if (result == CommandResult::Started) {
        while (!wb.runUntilIdle(std::chrono::hours(1))) {
        }
        done = wb.completionsHandled() > before;
    }
    wb.processMessages();
    return done;
}

}  // namespace

int RunCommandIds(std::span<char* const> args, const char* verb, const char* usage,
                  const std::function<int(kov::Workbench&)>& beforeClose) {
    const char* error = "";
    const std::optional<CommandsOptions> options = parse(args, &error);
    if (!options) {
        return usageError(verb, usage, error);
    }
    kov::HeadlessShell shell;
    shell.setRecording(false);
    shell.setEchoMessages(true);
    shell.setDefaultFiles(options->load, std::nullopt);
    // The user's own settings are read but never rewritten by a batch run; a named file is
    // read and written back on close, as the program does.
    kov::Workbench wb(
        shell, options->ini ? std::filesystem::path(*options->ini) : std::filesystem::path());
    if (!options->ini) {
        kov::LoadKovIni(wb.records().Pref, kov::KovIniPath(), shell);
    }
    bool all = true;
    if (options->load) {
        // A series that could not be loaded (damaged, missing, a name too long) fails the run.
        all = LoadStartupSeries(wb, *options->load, options->sampleTime);
    }
    for (int id : options->ids) {
        const bool done = carryOut(wb, id);
        std::printf("%d: %s\n", id, done ? "done" : "refused");
        all = all && done;
    }
    if (options->saveMask) {
        kov::STORE& store = wb.store();
        store.Header.FileName = options->saveFile;
        const int format = options->csv ? 2 : (options->ascii ? 1 : 0);
        kov::SelectForSaving(store.Saving, *options->saveMask, format);
        all = wb.command(1005) == kov::CommandResult::Done && all;
    }
    std::fflush(stdout);
    const int after = beforeClose ? beforeClose(wb) : 0;
    wb.close();
    std::fflush(stdout);
    return all && after == 0 ? 0 : 1;
}

int runCommands(std::span<char* const> args) {
    return RunCommandIds(args, "commands",
                         "kovcli commands [--load FILE [--sample-time S]] [--ini FILE] ID ... "
                         "[--save MASK FILE [--ascii|--csv]]",
                         {});
}

}  // namespace kovcli
