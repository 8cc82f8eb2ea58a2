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
#include "CommandList.h"
#include "CommandsRun.h"
#include "HeadlessShell.h"
#include "JsonResult.h"
#include "MenuTable.h"
#include "Preferences.h"
#include "SaveSelection.h"
#include "VerbOptions.h"
#include "Workbench.h"

namespace kovcli {

namespace {

// Sends one command; a started job is waited for until its completion has been handled.
bool carryOut(kov::Workbench& wb, int id) {
    using kov::CommandResult;
    // The count is read before the command goes out, so that a completion handled from here on
    // shows as an increase.
    const unsigned long before = wb.completionsHandled();
    const CommandResult result = wb.command(id);
    bool done = result == CommandResult::Done || result == CommandResult::AwaitPaint;
    if (result == CommandResult::Started) {
        // The hour bounds one wait, not the job: the loop waits again until runUntilIdle returns
        // true, so a longer job is still waited for.
        while (!wb.runUntilIdle(std::chrono::hours(1))) {
        }
        done = wb.completionsHandled() > before;
    }
    wb.processMessages();
    return done;
}

// The ids of the names and numbers on the command line; empty (after the refusal) when one of
// them is neither.
std::optional<std::vector<int>> resolveIds(const VerbCli& cli, const CommandsOptions& o) {
    std::vector<int> ids;
    // Order and repeats are kept, so a command named twice runs twice. The first unknown name ends
    // the lookup, before a workbench exists.
    for (const std::string& command : o.commands) {
        const std::optional<int> id = kov::CommandByName(command);
        if (!id) {
            cli.refuse("unknown command '" + command + "' (kovcli commands --list)");
            return std::nullopt;
        }
        ids.push_back(*id);
    }
    return ids;
}

void printCommandList(bool json) {
    const std::vector<kov::CommandListEntry> list = kov::CommandList();
    if (json) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const kov::CommandListEntry& e : list) {
            rows.push_back({{"id", e.id}, {"name", e.name}, {"path", e.path}, {"needs", e.needs}});
        }
        Result result;
        result.jsonOnly("commands", std::move(rows));
        result.print(true);
        return;
    }
    // The header and the rows below share these widths and must change together. A width is a
    // minimum: a longer name shifts the rest of its line and is not cut.
    std::printf("%-5s %-34s %-58s %s\n", "ID", "NAME", "MENU", "NEEDS");
    for (const kov::CommandListEntry& e : list) {
        std::printf("%-5d %-34s %-58s %s\n", e.id, e.name.c_str(), e.path.c_str(), e.needs.c_str());
    }
}

}  // namespace

void DescribeCommandIds(VerbCli& cli, CommandsOptions& o) {
    // COMMAND is optional so that --list, or --load with --save, can stand without one.
    cli.positional("COMMAND", o.commands,
                   "menu commands by name or id, run in order (kovcli commands --list)", true);
    cli.value("--load", o.load, "FILE", "the series loaded first");
    cli.sampleTime(o.sampleTime);
    cli.value("--ini", o.ini, "FILE", "the settings file, read and written back",
              "the user's settings, never rewritten");
    // Two values are expected, so a filled o.save holds the mask at [0] and the file at [1], as
    // ParseCommandIds reads them.
    cli.value("--save", o.save, "MASK FILE",
              "saves the parts of mask MASK (0 to 8192) into FILE after the commands")
        ->expected(2);
    cli.flag("--ascii", o.ascii, "--save writes text instead of NLD");
    cli.flag("--csv", o.csv, "--save writes comma-separated files with a header row (.csv)");
    cli.jsonFlag(o.json);
    cli.lastValueCounts();
}

std::optional<int> ParseCommandIds(VerbCli& cli, CommandsOptions& o, std::span<char* const> args) {
    if (const std::optional<int> status = cli.parse(args)) {
        return status;
    }
    if (!o.save.empty()) {
        o.saveMask = ParseIntArgument(o.save[0]);
        o.saveFile = o.save[1];
        // Text that is not a number leaves saveMask empty and is refused together with a mask out
        // of range; both bounds are accepted. Later code takes a set saveMask as the sign that
        // --save was given.
        if (!o.saveMask || *o.saveMask < 0 || *o.saveMask > kov::kSaveMaskMax) {
            return cli.refuse("MASK must be a number from 0 to 8192");
        }
    }
    if ((o.ascii || o.csv) && !o.saveMask) {
        return cli.refuse("--ascii and --csv belong to --save");
    }
    if (o.ascii && o.csv) {
        return cli.refuse("--save writes either --ascii or --csv");
    }
    const std::optional<std::vector<int>> ids = resolveIds(cli, o);
    if (!ids) {
        // resolveIds has already printed the refusal, so only the status is left to return.
        return 2;
    }
    o.ids = *ids;
    return std::nullopt;
}

int RunCommandIds(const CommandsOptions& o,
                  const std::function<int(kov::Workbench&)>& beforeClose) {
    const CommandsOptions* options = &o;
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
    Result result;
    // A refused command does not stop the run: the ids after it are still sent, and the refusal
    // shows in its own line and in the exit status.
    for (int id : options->ids) {
        const bool done = carryOut(wb, id);
        result.text(std::to_string(id), done ? "done" : "refused");
        // Text lines go out as each command ends, and the emptied Result keeps the next print from
        // repeating them; with --json they gather into one object printed after the loop.
        if (!options->json) {
            result.print(false);
            result = Result();
        }
        all = all && done;
    }
    if (options->json) {
        result.print(true);
    }
    if (options->saveMask) {
        kov::STORE& store = wb.store();
        store.Header.FileName = options->saveFile;
        const int format = options->csv ? 2 : (options->ascii ? 1 : 0);
        kov::SelectForSaving(store.Saving, *options->saveMask, format);
        // The command stands left of && so that the save is attempted even when an earlier command
        // was refused. Name, parts and format have to be in the store before 1005 is sent.
        all = wb.command(1005) == kov::CommandResult::Done && all;
    }
    std::fflush(stdout);
    // An empty function is skipped, since calling one throws. A given one runs even after refused
    // commands, while the workbench is still open.
    const int after = beforeClose ? beforeClose(wb) : 0;
    wb.close();
    std::fflush(stdout);
    return all && after == 0 ? 0 : 1;
}

namespace {

struct CommandsVerbOptions {
    CommandsOptions run;
    bool list = false;
};

void describeCommands(VerbCli& cli, CommandsVerbOptions& o) {
    DescribeCommandIds(cli, o.run);
    cli.flag("--list", o.list, "lists id, name, menu path and needs of every menu command");
}

}  // namespace

std::unique_ptr<VerbCli> makeCommandsCli() {
    return MakeVerbCli<CommandsVerbOptions>("commands", describeCommands);
}

int runCommands(std::span<char* const> args) {
    const auto cli = MakeVerbCli<CommandsVerbOptions>("commands", describeCommands);
    CommandsVerbOptions& o = cli->options;
    if (const std::optional<int> status = ParseCommandIds(*cli, o.run, args)) {
        return *status;
    }
    // Looked at only after the names were resolved, so an unknown command is refused even with
    // --list, and known ones are not run.
    if (o.list) {
        printCommandList(o.run.json);
        return 0;
    }
    return RunCommandIds(o.run, {});
}

}  // namespace kovcli
