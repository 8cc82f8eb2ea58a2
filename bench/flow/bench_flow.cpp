// Evaluations per second of the default formulas (each evaluation scans the text anew) and the
// time to generate 2^20 samples of the default flow.
#include <benchmark/benchmark.h>

#include <string>

#include "flow.h"

namespace {

void BM_ParseDefaultFormula(benchmark::State& state) {
    // The text pointer below refers to a string inside deq, so deq has to live until the loop has
    // ended.
    const kov::DEQ deq;
    const std::string* texts[3] = {&deq.xtext, &deq.ytext, &deq.ztext};
    const char* text = texts[state.range(0)]->c_str();
    kov::FormulaParser parser;
    parser.parse_init();
    parser.parse_setvar_x(1.5);
    parser.parse_setvar_y(-2.25);
    parser.parse_setvar_z(0.75);
    char err[kov::kParseErrLen];
    for (auto _ : state) {
        double value = 0.0;
        benchmark::DoNotOptimize(parser.parse(&value, text, err));
        benchmark::DoNotOptimize(value);
    }
    // One item is one evaluation of the whole formula; the label shows which text was timed.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(text);
}
BENCHMARK(BM_ParseDefaultFormula)->Arg(0)->Arg(1)->Arg(2);

void BM_DefaultFlow(benchmark::State& state) {
    kov::DEQ deq;
    // The sample count is a text field: 1 << 20 is passed as "1048576".
    deq.ndata = std::to_string(state.range(0));
    for (auto _ : state) {
        kov::FlowEngine engine;
        const kov::FlowResult result = kov::RungeKutta(deq, engine, {}, {});
        // Leaving the loop here keeps the series from being dereferenced after a run that did not
        // finish.
        if (result.status != kov::FlowStatus::Done) {
            state.SkipWithError("flow generation failed");
            break;
        }
        benchmark::DoNotOptimize(result.series->data());
    }
    // Items are samples here, so the rate reads as samples per second, engine construction
    // included.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DefaultFlow)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
