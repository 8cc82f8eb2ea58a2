/*
 * Ties each verb's name to its usage text and to the function that runs it, in one constant table
 * handed out as a span. The run functions are declared here and defined in the verbs' own files,
 * so a missing one shows up when linking, not when compiling. They share one signature, which lets
 * a caller pick an entry by name and call through its pointer with the arguments after the verb.
 * The help entry has a null pointer, so a caller must deal with it before calling.
 */
#include "Subcommand.h"

namespace kovcli {

// These must match the definitions in name, namespace and parameter type. A definition with
// another parameter type would be a separate overload, and the table would then refer to a
// function that does not exist.
int runInfo(std::span<char* const> args);
int runRecur(std::span<char* const> args);
int runEval(std::span<char* const> args);
int runFlow(std::span<char* const> args);
int runCommands(std::span<char* const> args);
int runMacro(std::span<char* const> args);
int runLyaconv(std::span<char* const> args);
int runScene(std::span<char* const> args);
int runExchange(std::span<char* const> args);
int runPlot(std::span<char* const> args);
int runPoincare(std::span<char* const> args);
int runLyapmax(std::span<char* const> args);
int runD2(std::span<char* const> args);
int runMi(std::span<char* const> args);
int runFnn(std::span<char* const> args);
int runSurrogate(std::span<char* const> args);
int runRqa(std::span<char* const> args);

// Each verb lives in its own <Name>Command.cpp; add its entry here.
std::span<const Subcommand> subcommands() {
    // Static storage keeps the entries alive after the return, which the span needs because it
    // does not own them. Adjacent string pieces are joined with nothing between them, so a piece
    // that continues on the next line ends in a blank. The usage texts are written by hand, apart
    // from the option declarations in each verb's describe, so a new option such as another angle
    // for scene has to be added in both places.
    static constexpr Subcommand kTable[] = {
        {"help", "help", nullptr},
        {"info", "info FILE [--sample-time S] [--json]", runInfo},
        {"recur",
         "recur SERIES --delay M --dim D [--column C] [--x-size X] [--y-size Y] [--plain] "
         "[--sample-time S] -o FILE.pgm|.png",
         runRecur},
        {"eval", "eval FORMULA [--x V] [--y V] [--z V] [--json]", runEval},
        {"flow",
         "flow [--x F] [--y F] [--z F] [--size N] [--accuracy E] [--dt H] [--start X,Y,Z] "
         "[--ascii|--csv] -o FILE|-",
         runFlow},
        {"commands",
         "commands [--load FILE [--sample-time S]] [--ini FILE] ID|NAME ... "
         "[--save MASK FILE [--ascii|--csv]] [--json] | --list",
         runCommands},
        {"macro", "macro FILE [SERIES]", runMacro},
        {"lyaconv",
         "lyaconv SERIES --delay M --dim D [--sample-time S] --values FILE --raster FILE.pgm",
         runLyaconv},
        {"scene", "scene SERIES -o FILE [--phi DEG] [--theta DEG] [--sample-time S]", runScene},
        {"exchange", "exchange [--application NAME] [--topic NAME] [-o FILE] [--json]",
         runExchange},
        {"plot",
         "plot [--load FILE [--sample-time S]] [--ini FILE] ID|NAME ... -o FILE.png|.svg|.pdf "
         "[--size WxH] [--ratio R] [--json]",
         runPlot},
        {"poincare",
         "poincare SERIES [--delay M --dim D] [--level Z] [--sample-time S] -o FILE [--json]",
         runPoincare},
        {"lyapmax",
         "lyapmax SERIES --delay M --dim D [--theiler W] [--steps K] [--fit A:B] [--column C] "
         "[--radius E] [--tolerance T] [--sample-time S] [-o FILE [--csv]] [--json]",
         runLyapmax},
        {"d2",
         "d2 SERIES --delay M --dim-max D [--theiler W] [--plateau LO:HI] [--column C] "
         "[--agreement A] [--flatness F] [--norm max|euclid] [--pairs P] [--sample-time S] "
         "[-o FILE [--csv]] [--json]",
         runD2},
        {"mi",
         "mi SERIES [--max-delay N] [--bins B] [--column C] [--sample-time S] [-o FILE [--csv]] "
         "[--json]",
         runMi},
        {"fnn",
         "fnn SERIES --delay M [--dim-max D] [--theiler W] [--rtol R] [--atol A] [--column C] "
         "[--sample-time S] [-o FILE [--csv]] [--json]",
         runFnn},
        {"surrogate",
         "surrogate SERIES --method phase|iaaft [--seed S] [--column C] [--test COUNT] "
         "[--statistic asymmetry|prediction] [--stat-delay M] [--stat-dim D] [--sample-time S] -o "
         "FILE.nld|- [--csv] [--json]",
         runSurrogate},
        {"rqa",
         "rqa SERIES --delay M --dim D (--radius E | --rate R | --radius-fraction F) "
         "[--theiler W] [--lmin L] [--vmin V] [--norm max|euclid] [--column C] "
         "[--cross COLUMN|FILE] [--joint] [--window W --step S] [--sample-time S] "
         "[-o FILE [--csv]] [--json]",
         runRqa},
    };
    // The span takes its length from the array, so a new entry needs no count to be updated.
    return kTable;
}

}  // namespace kovcli
