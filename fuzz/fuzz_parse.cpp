// Fuzzes the formula parser: any text, evaluated with the three variables set.
#include <cstdint>
#include <string>

#include "PARSE.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    kov::FormulaParser parser;
    parser.parse_init();
    parser.parse_setvar_x(0.5);
    parser.parse_setvar_y(-1.25);
    parser.parse_setvar_z(3.0);
    double value = 0.0;
    char err[kov::kParseErrLen] = {};
    parser.parse(&value, text.c_str(), err);
    parser.parse_errpos();
    return 0;
}
