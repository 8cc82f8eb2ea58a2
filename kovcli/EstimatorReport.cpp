/*
 * Shows the progress of a long calculation on a terminal's standard error, and prints warnings
 * there. callback() hands out a function that calls show(), which redraws one line in place until
 * finish() wipes it. That function holds a pointer to its VerbProgress, which must therefore
 * outlive the calculation.
 */
#include "EstimatorReport.h"

#include <unistd.h>

#include <cstdio>

namespace kovcli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kQuiet = std::chrono::seconds(1);          // runs shorter than this show nothing
constexpr auto kRedraw = std::chrono::milliseconds(100);  // at most ten redraws a second

}  // namespace

VerbProgress::VerbProgress(std::string_view verb)
    : m_verb(verb), m_terminal(::isatty(STDERR_FILENO) != 0), m_start(Clock::now()) {}

VerbProgress::~VerbProgress() { finish(); }

void VerbProgress::finish() {
    if (m_shown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_shown = false;
    }
    // Turns later calls of show() into no-ops, so a late report cannot draw the line again.
    m_terminal = false;
}

kov::EstimatorProgress VerbProgress::callback() {
    if (!m_terminal) {
        return {};
    }
    return [this](int percent) { show(percent); };
}

void VerbProgress::show(int percent) {
    const Clock::time_point now = Clock::now();
    // The redraw limit applies only once a line is shown, as m_drawn is first set below.
    if (!m_terminal || now - m_start < kQuiet || (m_shown && now - m_drawn < kRedraw)) {
        return;
    }
    m_drawn = now;
    m_shown = true;
    const double elapsed = std::chrono::duration<double>(now - m_start).count();
    std::fprintf(stderr, "\r\033[Kkovcli %s: %3d %%  %.1f s", m_verb.c_str(), percent, elapsed);
    std::fflush(stderr);
}

void WarnVerb(std::string_view verb, std::string_view text) {
    if (!text.empty()) {
        std::fprintf(stderr, "kovcli %.*s: warning: %.*s\n", static_cast<int>(verb.size()),
                     verb.data(), static_cast<int>(text.size()), text.data());
    }
}

}  // namespace kovcli
