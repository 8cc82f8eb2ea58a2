/*
 * Fills the registry with rules that tie an event id to two lists of menu item ids, some of them
 * under a condition on the series header. Items 400, 300 and 103 stand in the second list for
 * event 101 and in the first for 102, so the two lists have opposite effects. Several rules can
 * share one event.
 */
#include "KovMenu.h"

namespace kov {

namespace {

// The lambda holds n by value, so a stored rule can test headers long after this call has
// returned.
auto columns(int n) {
    return [n](const HEADER& h) { return h.ndim == n; };
}

// The limit is strict: 2000 points fail, 2001 pass.
auto longerThan2000() {
    return [](const HEADER& h) { return h.Size > 2000; };
}

}  // namespace

void RegisterMenuRules(Registry& r) {
    r.addAvailability({101, {}, {}, {400, 300, 103, 107, 202, 418}});
    r.addAvailability(
        {102, {}, {400, 300, 103}, {418, 413, 419, 420, 425, 428, 429, 430, 317, 431, 316, 318,
                                    427, 437, 305, 302, 432, 433, 434, 435, 440, 313, 312}});
    // Column counts 1, 2 and 3 have a rule each; with ndim 0 or 4 none of these three matches.
    r.addAvailability({102, columns(1), {402}, {403, 404, 405, 406, 411, 412, 311}});
    r.addAvailability({102, columns(2), {402, 403, 406, 407}, {404, 405, 408, 409, 411, 412, 311}});
    r.addAvailability(
        {102, columns(3), {402, 403, 404, 406, 407, 408, 409, 410, 411, 412, 311, 312}, {405}});
    r.addAvailability({204, {}, {317, 431, 316, 305}, {}});
    r.addAvailability({204, longerThan2000(), {318}, {}});
    r.addAvailability({301, {}, {413, 419, 302}, {}});
    r.addAvailability({301, columns(1), {}, {415, 416, 417}});
    r.addAvailability({301, columns(2), {}, {416, 417}});
    r.addAvailability({302, {}, {434}, {}});
    r.addAvailability({305, {}, {433, 432}, {}});
    r.addAvailability({307, {}, {429, 317, 431, 316, 311, 305}, {}});
    r.addAvailability({307, longerThan2000(), {318}, {}});
    r.addAvailability({308, {}, {425}, {}});
    r.addAvailability({309, {}, {428}, {}});
    r.addAvailability({310, {}, {418}, {}});
    r.addAvailability({314, {}, {420}, {}});
    r.addAvailability({314, columns(1), {}, {422, 423, 424}});
    r.addAvailability({314, columns(2), {}, {423, 424}});
    r.addAvailability({316, {}, {427}, {}});
    r.addAvailability({317, {}, {430}, {}});
    r.addAvailability({318, {}, {437}, {}});
    r.addAvailability({402, {}, {202, 107}, {}});
    r.addAvailability({438, {}, {440, 435, 313}, {}});
    r.addAvailability({439, {}, {}, {435, 440, 313}});
}

}  // namespace kov
