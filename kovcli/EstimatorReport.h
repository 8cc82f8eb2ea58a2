#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "maxlyap.h"

namespace kovcli {

// The one-line progress indicator of an estimator verb: percent and elapsed time on standard
// error, redrawn in place, once the run has taken more than a second and only when standard
// error is a terminal; nothing otherwise. The line is cleared when the run ends.
class VerbProgress {
public:
    explicit VerbProgress(std::string_view verb);
    ~VerbProgress();
    VerbProgress(const VerbProgress&) = delete;
    VerbProgress& operator=(const VerbProgress&) = delete;

    // The callback to hand to the estimator; valid while this object lives.
    kov::EstimatorProgress callback();
    // Clears the line, before the verb prints its results; the destructor does so too.
    void finish();

private:
    void show(int percent);

    std::string m_verb;
    bool m_terminal;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_drawn;
};

// Prints "kovcli VERB: warning: TEXT" on standard error when the text is not empty.
void WarnVerb(std::string_view verb, std::string_view text);

}  // namespace kovcli
