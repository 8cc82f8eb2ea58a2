/*
 * Lists the named main menu commands with their menu path and a text saying what must exist before
 * each can be used. The needs come from the registered menu rules: enablingEvents() turns them
 * round from event-to-items into item-to-events, and eventNeed() words each event. The result
 * follows the order of the menu rows.
 */
#include "CommandList.h"

#include <map>
#include <set>

#include "KovMenu.h"
#include "MenuTable.h"

namespace kov {

namespace {

// What an availability event stands for: the state that enables the items of its rules.
std::string eventNeed(int event) {
    // These events get fixed wording, which wins over a menu row with the same id. Other events
    // are taken as the command of that id having finished, and one without a named row falls back
    // to its number.
    switch (event) {
        case 102:
            return "series";
        case 204:
            return "embedding";
        case 438:
            return "embedding (dimension >= 3)";
        case 402:
            return "a plot";
        default:
            break;
    }
    for (const MenuRow& row : MainMenuRows()) {
        if (row.id == event && *row.name != '\0') {
            return std::string("finished ") + row.name;
        }
    }
    return "event " + std::to_string(event);
}

// Per item, the events whose rules enable it, in the order of the rules.
std::map<int, std::vector<int>> enablingEvents() {
    Registry registry;
    RegisterMenuRules(registry);
    std::map<int, std::vector<int>> events;
    std::set<std::pair<int, int>> seen;
    for (const AvailabilityRule& rule : registry.availability()) {
        for (int item : rule.enabled) {
            // Several rules can pair the same item and event; only the first is kept, so a need
            // isn't repeated.
            if (seen.insert({item, rule.event}).second) {
                events[item].push_back(rule.event);
            }
        }
    }
    return events;
}

}  // namespace

std::vector<CommandListEntry> CommandList() {
    const std::map<int, std::vector<int>> events = enablingEvents();
    std::vector<CommandListEntry> list;
    for (const MenuRow& row : MainMenuRows()) {
        if (*row.name == '\0') {
            continue;
        }
        CommandListEntry e{row.id, row.name, MenuPath(row.id), {}};
        if (const auto it = events.find(row.id); it != events.end()) {
            for (int event : it->second) {
                // Any one of the events is enough, hence "or": events 102 and 402 give "series or
                // a plot".
                e.needs += (e.needs.empty() ? "" : " or ") + eventNeed(event);
            }
        }
        // No rule enables this item, so it has no need to report.
        if (e.needs.empty()) {
            e.needs = "-";
        }
        list.push_back(std::move(e));
    }
    return list;
}

}  // namespace kov
