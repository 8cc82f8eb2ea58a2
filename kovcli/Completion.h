#pragma once

#include <string_view>

namespace kovcli {

// `kovcli --completion bash|zsh`: the completion script of the shell on standard output, made
// from the verb table, the declared options and the command names (the build installs them).
int PrintCompletion(std::string_view shell);

// `kovcli --describe`: every verb with its usage line and options (names, value, meaning,
// default, unit) as one JSON object, for the manual page and other generators.
int PrintDescription();

}  // namespace kovcli
