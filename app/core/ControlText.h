#pragma once

#include <string>

#include "CommandTable.h"
#include "kov.h"

namespace kov {

// String `id` of the plot-title table: titles 9000-9024, x labels 9100-9124, y labels
// 9200-9224. Empty for any other id.
std::string TitleString(int id);

// The status texts of plot command `menuId`: a provider registered for it, else the fixed row;
// a row without added texts shows "None" twice; an unknown id clears all three.
CTRLTEXT ControlTextFor(int menuId, const Registry& registry, const KOVRECORDS& records);

// "Kovalin - " + the first three characters of the file name + "..." + the name from its last
// '/' on. A name without '/' is shown whole; an empty name shows "None".
std::string WindowTitle(const std::string& fileName);

// Cuts a text to the 63 characters a status or title field holds.
std::string FieldText(std::string text);

}  // namespace kov
