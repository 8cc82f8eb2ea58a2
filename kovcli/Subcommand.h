#pragma once

#include <span>
#include <string_view>

namespace kovcli {

// One verb of the headless front end: `kovcli NAME ARGS...`. The function gets the arguments
// after the verb and returns the process exit status.
struct Subcommand {
    std::string_view name;
    std::string_view usage;
    int (*run)(std::span<char* const> args);
};

// Every verb, in the order the usage text lists them (Subcommands.cpp).
std::span<const Subcommand> subcommands();

}  // namespace kovcli
