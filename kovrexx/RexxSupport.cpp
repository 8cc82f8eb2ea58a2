/*
 * Carries values between the interpreter's strings and C++ types, and carries requests from the
 * macro thread to the windows. Macro functions read arguments with Text, ReadNumber or ReadReal
 * and format their replies here; SetResult then hands the text to the interpreter. Request and
 * RequestOutputWindow block the caller until the window side posts the semaphore, and both
 * dereference Host(), so SetHost must have stored a record first.
 */
#include "RexxSupport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "TextNumbers.h"

namespace kov::rexx {

namespace {

// Written by the macro thread only, before and after the interpreter runs.
std::atomic<REXXSTRUCT*> g_host = nullptr;

}  // namespace

REXXSTRUCT* Host() { return g_host.load(); }

void SetHost(REXXSTRUCT* record) { g_host.store(record); }

std::string_view Text(const RXSTRING& arg) {
    if (arg.strptr == nullptr) {
        return {};
    }
    return {arg.strptr, arg.strlength};
}

int ReadNumber(const RXSTRING& arg) {
    const std::string_view text = Text(arg);
    if (!InExponentForm(text)) {
        return ReadDecimalInt(text);
    }
    if (const std::optional<int> value = ExponentFormInt(text)) {
        return *value;
    }
    // Thrown because every int, 0 included, is a valid reading; the serve wrapper in the host
    // catches it and reports an incorrect call.
    throw RefusedNumber{};
}

std::optional<double> ReadReal(const RXSTRING& arg) {
    std::string_view text = Text(arg);
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    // from_chars takes a minus sign only.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        // "+5" becomes "5", while "+-5" and a lone "+" keep the sign, so from_chars rejects them.
        text.remove_prefix(1);
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must reach the end of the text, which refuses "1.5x"; the isfinite test drops "inf"
    // and "nan", which from_chars accepts.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string FormatInt(long value) { return std::to_string(value); }

std::string FormatFixed(double value) {
    // The largest double needs 309 digits before the point, so with sign, point and six decimals
    // it takes 317 characters.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (ec != std::errc()) {
        return "0.000000";
    }
    return std::string(buffer, end);
}

Reply Status(bool carriedOut) { return std::string(carriedOut ? "0" : "1"); }

void CopyField(std::span<char> field, std::string_view text) {
    if (field.empty()) {
        return;
    }
    const std::size_t n = std::min(text.size(), field.size() - 1);
    if (n > 0) {
        std::memcpy(field.data(), text.data(), n);
    }
    field[n] = '\0';
}

bool SetResult(RXSTRING& result, std::string_view text) {
    // On entry strlength is the capacity of the buffer; on return it is the length of the text.
    if (result.strptr == nullptr || result.strlength < text.size()) {
        char* buffer = static_cast<char*>(RexxAllocateMemory(text.size() + 1));
        if (buffer == nullptr) {
            return false;
        }
        result.strptr = buffer;
    }
    if (!text.empty()) {
        std::memcpy(result.strptr, text.data(), text.size());
    }
    result.strlength = text.size();
    return true;
}

bool Request(int command, std::intptr_t mp2) {
    REXXSTRUCT& rexx = *Host();
    rexx.ReturnFlag = 1;
    // The reset comes before the post: done afterwards, it could wipe out an answer already given
    // and leave the wait without an end.
    rexx.hev->reset();
    rexx.Queue->post({rexx.hwnd, kRexxWmCommand, command, mp2});
    rexx.hev->wait();
    return rexx.ReturnFlag != 0;
}

bool RequestOutputWindow(int msg, std::intptr_t mp1) {
    REXXSTRUCT& rexx = *Host();
    // Read once, so the test and the post use the same number. If the window closes in between,
    // RexxOutputSlot::deliver still answers an append or a command.
    const int window = rexx.hwndRexx.load();
    if (window == 0) {
        return false;
    }
    rexx.ReturnFlag = 1;
    rexx.hevMle->reset();
    rexx.Queue->post({window, msg, mp1, 0});
    rexx.hevMle->wait();
    return rexx.ReturnFlag != 0;
}

}  // namespace kov::rexx
