#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Shell.h"
#include "kov.h"

namespace kov {

// The settings file: $KOV_INI when set, else $XDG_CONFIG_HOME/kovalin/KOV.INI, else
// ~/.config/kovalin/KOV.INI.
std::filesystem::path KovIniPath();

// Reads group [KOV] of the settings file into the preferences, every key with its default
// (paths default to the home directory, the editor to $VISUAL, $EDITOR or "xdg-open"). A
// missing file gives the defaults; a file that exists but is unusable (not a regular file,
// unreadable, beyond 1 MiB or with a line beyond 4096 characters) beeps 100 Hz 100 ms and gives
// the defaults too. Returns 0.
int LoadKovIni(PREFERENCES& pref, const std::filesystem::path& file, Shell& shell);

// Writes the window placement, MAXDIM, the paths, the filter, the editor and SHOWRESULTS
// (1: a job started from the menu plots its result when it ends; the default) into group [KOV],
// keeping every other line of the file; creates the file and its folder when missing. The
// read-merge-write runs under an advisory lock ("KOV.INI.lock" beside the file) and replaces
// the file atomically, keeping its mode. Does nothing when the file cannot be read as the
// loader reads it or cannot be written; a file the settings may not be written to (a symbolic
// link, another user's, one under a missing home folder: SettingsWriteRefusal) is left alone
// and `refusal`, when given, says why. Returns 0.
int SavePosition(const PREFERENCES& pref, const std::filesystem::path& file,
                 std::string* refusal = nullptr);

// The recent series files of group [KOV] (RECENT1 ... RECENT8), newest first; none when the
// file is missing or unusable.
inline constexpr int kRecentFiles = 8;
std::vector<std::string> RecentFiles(const std::filesystem::path& file);

// Puts `series` first among the recent files (once; the oldest beyond kRecentFiles go), with the
// same merge, lock and atomic replacement as SavePosition. Nothing for an empty `file`.
void RememberRecentFile(const std::filesystem::path& file, const std::string& series);

// Built-in defaults of the plot settings and the flow definition behind the preferences'
// pointers; empties the plot's series header. Returns 0.
int PrefInit(PREFERENCES& pref);

// The decimal-integer rule of the settings file: leading blanks, optional sign, digits; 0 for
// anything else; clamped to the int range.
int DecimalValue(const std::string& text);

// The logic of the "Preferences" notebook (1600) and its pages: all pages edit one working
// copy; OK copies it back, Cancel leaves the record unchanged.
class PreferencesNotebook {
public:
    explicit PreferencesNotebook(PREFERENCES& pref) : m_pref(pref), m_copy(pref) {}

    const PREFERENCES& copy() const { return m_copy; }
    // An entry field changed: 1603 loading path, 1604 saving path, 1605 macro path, 1611
    // editor. At most 255 characters are taken.
    void fieldChanged(int fieldId, const std::string& text);
    // "Show results when a job ends" (1616) was switched.
    void showResultsChanged(bool show);
    // The dimension slider moved to `increment` (0 ... 30); returns the text for field 1614.
    std::string sliderMoved(int increment);
    // OK: returns 1. Cancel: returns 0.
    int ok();
    int cancel() const { return 0; }

private:
    PREFERENCES& m_pref;
    PREFERENCES m_copy;
};

}  // namespace kov
