#pragma once

// What the host, the subcommand handler, the exit and the macro functions share inside KOVREXX.

#define INCL_RXSYSEXIT
#define INCL_RXSUBCOM
#define INCL_RXFUNC
#include <rexxsaa.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kovrexx.h"

namespace kov::rexx {

// The workbench's record while a macro runs; null otherwise.
REXXSTRUCT* Host();
void SetHost(REXXSTRUCT* record);

// The argument strings of a call; an omitted argument has no buffer.
using Args = std::span<const RXSTRING>;
// A function's result string, or none for an incorrect call.
using Reply = std::optional<std::string>;

// The text of an argument (an omitted one is empty).
std::string_view Text(const RXSTRING& arg);

// Reads a decimal integer as the functions do: leading blanks, an optional sign, then digits up
// to the first other character; a text that does not start that way is 0. Values beyond the int
// range saturate. A number in exponent form ("1E6", as the interpreter writes large results)
// is read by its value when that is an exact integer in range; any other one throws
// RefusedNumber, which makes the call incorrect.
int ReadNumber(const RXSTRING& arg);

struct RefusedNumber {};

// Reads a real number: blanks around it, an optional sign, then a decimal number with or
// without an exponent and nothing else. Empty for any other text and for an infinite value.
std::optional<double> ReadReal(const RXSTRING& arg);

// "%d" and "%f" (six decimals), always with a decimal point whatever the process locale.
std::string FormatInt(long value);
std::string FormatFixed(double value);

// "0" when the main window left ReturnFlag at 1, "1" when it cleared it.
Reply Status(bool carriedOut);

// Copies text into a zero-terminated field, cut to the field's size less the terminator.
void CopyField(std::span<char> field, std::string_view text);

// Puts text into the interpreter's result string. A buffer too short for it is replaced by one
// from the interpreter's allocator, which the interpreter frees. False when memory ran out.
bool SetResult(RXSTRING& result, std::string_view text);

// The request protocol: reset "\SEM32\KOVREXX", post kRexxWmCommand (command, mp2) to the main
// window, wait for the completion. Returns true when ReturnFlag is still 1 afterwards.
bool Request(int command, std::intptr_t mp2 = 0);

// Posts msg (mp1, 0) to the output window and waits on "\SEM32\REXXMLE"; false without posting
// when no output window exists, and false when the window cleared ReturnFlag (a failed Save).
bool RequestOutputWindow(int msg, std::intptr_t mp1);

// One macro function: its registered upper-case name, the function that serves it, and what
// the macro reference says of its arguments, its action and its result.
struct RexxFunction {
    const char* name;
    Reply (*serve)(Args args);
    const char* arguments;
    const char* action;
    const char* result;
};

// The functions in their registration order: the 43 of the workbench, then the reference
// estimators' nine.
std::span<const RexxFunction> Functions();

}  // namespace kov::rexx
