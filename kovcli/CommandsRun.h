#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Cli.h"
#include "Workbench.h"

namespace kovcli {

// The command line of `kovcli commands` (and of `plot`, which adds its own options).
struct CommandsOptions {
    std::vector<std::string> commands;  // names or ids
    std::optional<std::string> load;
    std::optional<std::string> ini;
    std::vector<std::string> save;  // MASK FILE
    bool ascii = false;
    bool csv = false;
    bool json = false;
    std::optional<double> sampleTime;
    std::optional<int> saveMask;
    std::string saveFile;
    std::vector<int> ids;
};

// Declares the options of `commands` on `cli`.
void DescribeCommandIds(VerbCli& cli, CommandsOptions& o);

// Parses and checks the arguments and resolves the command names to ids; empty to go on, else
// the exit status (the help printed, or the refusal).
std::optional<int> ParseCommandIds(VerbCli& cli, CommandsOptions& o, std::span<char* const> args);

// Runs `kovcli commands` with these options (its lines and exit status); `beforeClose` then
// works on the workbench before it closes and its nonzero return makes the status 1.
int RunCommandIds(const CommandsOptions& o, const std::function<int(kov::Workbench&)>& beforeClose);

}  // namespace kovcli
