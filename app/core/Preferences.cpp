/*
 * Settings travel through this code as text: the file's lines become key and value pairs of group
 * [KOV], and the load turns those into typed, clamped fields of the preferences. Saving goes the
 * other way, from fields to pairs to lines merged into the file's present content. SavePosition
 * and RememberRecentFile share one routine that checks, locks, reads, merges and replaces, and
 * differ just in the pairs they hand it. Group and key names compare without regard to case. The
 * notebook works on its own copy of the record and touches neither the file nor the live record
 * until ok().
 */
#include "Preferences.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "SettingsFile.h"
#include "TextNumbers.h"
#include "kovdefs.h"

namespace kov {

namespace {

// The limits below are applied when a value is read: a longer text is cut without notice, numbers
// being cut as text before they are converted.
constexpr const char* kGroup = "KOV";
constexpr std::size_t kPathMax = 255;
constexpr std::size_t kFilterMax = 48;
constexpr std::size_t kNumberMax = 23;

// An unset variable and one set to nothing both come back as an empty string, so callers test just
// for empty.
std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// HOME wins over the account database. The result may still be empty when neither gives a folder,
// and callers then work with an empty path. The text is copied at once because getpwuid returns
// storage that a later call may overwrite.
std::string homeDirectory() {
    std::string home = envValue("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid())) {
            home = pw->pw_dir;
        }
    }
    return home;
}

// VISUAL is asked before EDITOR, and a variable that is set but empty counts as unset.
std::string defaultEditor() {
    for (const char* name : {"VISUAL", "EDITOR"}) {
        std::string v = envValue(name);
        if (!v.empty()) {
            return v;
        }
    }
    return "xdg-open";
}

// The carriage return is among the blanks, so group names and keys of a file with CRLF line ends
// match as well. A text of blanks alone gives an empty string.
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The four-iterator form of std::equal makes names of different length unequal instead of reading
// past the shorter one. The casts are needed because toupper is undefined for negative char
// values.
bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

// "[ kov ]" gives the name "kov". "[]" is a group line too, with an empty name, and so ends the
// group before it. `name` is written only when the result is true.
bool isGroupLine(const std::string& line, std::string* name) {
    const std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') {
        return false;
    }
    *name = trim(t.substr(1, t.size() - 2));
    return true;
}

// Splits "KEY=value"; the value is kept as written apart from a trailing carriage return.
bool isKeyLine(const std::string& line, std::string* key, std::string* value) {
    // The first '=' splits the line, so "FILTER=a=b" has the value "a=b". A line such as "=x" is
    // no key line, yet by then both outputs have been overwritten; use them only after a true
    // result.
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    *key = trim(line.substr(0, eq));
    std::string v = line.substr(eq + 1);
    if (!v.empty() && v.back() == '\r') {
        v.pop_back();
    }
    *value = v;
    return !key->empty();
}

// The key = value pairs of group [KOV].
using Entries = std::vector<std::pair<std::string, std::string>>;

// Keys before the first group line are ignored. If [KOV] occurs more than once, the pairs of its
// parts are joined in file order, duplicates included; lookup() then settles which one counts.
Entries readGroup(const std::vector<std::string>& lines) {
    Entries entries;
    bool inGroup = false;
    std::string name, key, value;
    for (const std::string& line : lines) {
        if (isGroupLine(line, &name)) {
            inGroup = sameName(name, kGroup);
        } else if (inGroup && isKeyLine(line, &key, &value)) {
            entries.emplace_back(key, value);
        }
    }
    return entries;
}

// The first matching key wins. A key that is present with nothing after '=' gives an empty text,
// not the fallback: the fallback stands for a missing key only.
std::string lookup(const Entries& entries, const char* key, const std::string& fallback,
                   std::size_t maxChars) {
    for (const auto& [k, v] : entries) {
        if (sameName(k, key)) {
            return v.substr(0, maxChars);
        }
    }
    return fallback.substr(0, maxChars);
}

// The default is given as text so that it takes the same route as a value from the file. A present
// but unreadable number gives 0, not the default: "XSIZE=abc" is 0, while a file without XSIZE
// gives 600.
int numberValue(const Entries& entries, const char* key, const char* fallback) {
    return DecimalValue(lookup(entries, key, fallback, kNumberMax));
}

// A value is one line of the file: a line break in it would start a new key.
std::string oneLine(const std::string& value) {
    return value.substr(0, value.find_first_of("\r\n"));
}

// The figure settings of the plot record: log y, curve width in hundredths of a point, square
// pictures.
void addFigureEntries(const PREFERENCES& p, Entries& entries) {
    // Without a plot record no figure keys are added, and the merge then keeps the figure lines
    // the file already has.
    if (const PLOTDATA* pd = p.pPlotData) {
        entries.emplace_back("LOGY", std::to_string(pd->LogY));
        // Clamping comes before the multiplication, so the stored whole number stays within 0 to
        // 2000, the range the loader accepts. A width of 0.75 is stored as 75 and read back as 75
        // / 100.0 = 0.75.
        const long hundredths = std::lround(std::clamp(pd->LineWidthPt, 0.0, 20.0) * 100);
        entries.emplace_back("CURVEWIDTH100PT", std::to_string(hundredths));
        entries.emplace_back("SQUAREPICTURES", pd->SquarePictures ? "1" : "0");
    }
}

// The reverse of addFigureEntries, with the same key names and scale; the two must be changed
// together. The values are clamped again because the file can be edited by hand: LOGY=7 becomes 2.
void loadFigureEntries(const Entries& entries, PREFERENCES& p) {
    if (PLOTDATA* pd = p.pPlotData) {
        pd->LogY = std::clamp(numberValue(entries, "LOGY", "1"), 0, 2);
        pd->LineWidthPt = std::clamp(numberValue(entries, "CURVEWIDTH100PT", "0"), 0, 2000) / 100.0;
        pd->SquarePictures = numberValue(entries, "SQUAREPICTURES", "0") == 1;
    }
}

// The order here is the order in which missing keys are appended to the file. Of SizeFlag just the
// maximized bit is kept, as 1 or 0. The free texts pass through oneLine(), since a line break
// inside one would split it over two lines of the file.
Entries positionEntries(const PREFERENCES& p) {
    return {{"XPOS", std::to_string(p.xPos)},
            {"YPOS", std::to_string(p.yPos)},
            {"XSIZE", std::to_string(p.cxClient)},
            {"YSIZE", std::to_string(p.cyClient)},
            {"MAXDIM", std::to_string(p.Max_Dim_E)},
            {"CREATIONFLAGS", (p.SizeFlag & kSizeFlagMaximized) ? "1" : "0"},
            {"LOADINGPATH", oneLine(p.LoadingPath)},
            {"SAVINGPATH", oneLine(p.SavingPath)},
            {"MACROPATH", oneLine(p.MacroPath)},
            {"FILTER", oneLine(p.Filter)},
            {"EDITOR", oneLine(p.Editor)},
            {"SHOWRESULTS", p.ShowResults ? "1" : "0"}};
}

// The file's lines with group [KOV] rewritten: known keys replaced in place, new ones added at
// the group's end (a new group at the end of the file when there is none).
std::vector<std::string> mergeLines(std::vector<std::string> lines, const Entries& entries) {
    // Runs parallel to `entries`: written[i] turns true once pair i is in the output, whether it
    // replaced an old line or was appended.
    std::vector<bool> written(entries.size(), false);
    std::vector<std::string> out;
    bool inGroup = false;
    bool sawGroup = false;
    std::string name, key, value;
    // Can be called repeatedly, because the marks in `written` make a later call append just what
    // is still missing, often nothing.
    auto flushMissing = [&] {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!written[i]) {
                out.push_back(entries[i].first + "=" + entries[i].second);
                written[i] = true;
            }
        }
    };
    for (const std::string& line : lines) {
        if (isGroupLine(line, &name)) {
            // Missing keys must go out before the next group line is copied; after it they would
            // belong to that group and the loader would not find them.
            if (inGroup) {
                flushMissing();
            }
            inGroup = sameName(name, kGroup);
            sawGroup = sawGroup || inGroup;
            out.push_back(line);
            continue;
        }
        if (inGroup && isKeyLine(line, &key, &value)) {
            // A matched line is rewritten with the spelling from `entries`: "xpos = 5" becomes
            // "XPOS=10" when the new value is 10.
            const auto it = std::find_if(entries.begin(), entries.end(),
                                         [&](const auto& e) { return sameName(e.first, key); });
            if (it != entries.end()) {
                const std::size_t i = static_cast<std::size_t>(it - entries.begin());
                if (!written[i]) {
                    out.push_back(it->first + "=" + it->second);
                    written[i] = true;
                }
                // Reached for a repeated key as well, whose later lines are thereby dropped. The
                // loader takes the first occurrence, so one line per known key is enough.
                continue;
            }
        }
        out.push_back(line);
    }
    // Only a file without [KOV] gets a new group line, and the flush below then puts all pairs
    // under it. If [KOV] was followed by another group, its pairs are already out and the flush
    // adds nothing.
    if (!sawGroup) {
        out.push_back(std::string("[") + kGroup + "]");
    }
    flushMissing();
    return out;
}

}  // namespace

std::filesystem::path KovIniPath() {
    // KOV_INI is taken as it stands, even when relative. XDG_CONFIG_HOME counts only as an
    // absolute path, and a relative one is passed over for the home folder.
    const std::string named = envValue("KOV_INI");
    if (!named.empty()) {
        return named;
    }
    const std::string xdg = envValue("XDG_CONFIG_HOME");
    std::filesystem::path base = !xdg.empty() && xdg.front() == '/'
                                     ? std::filesystem::path(xdg)
                                     : std::filesystem::path(homeDirectory()) / ".config";
    return base / "kovalin" / "KOV.INI";
}

int DecimalValue(const std::string& text) { return ReadDecimalInt(text); }

int LoadKovIni(PREFERENCES& pref, const std::filesystem::path& file, Shell& shell) {
    Entries entries;
    std::error_code ec;
    // symlink_status looks at the name itself and does not follow a link, so a dangling link
    // counts as present and goes to ReadTextLines instead of passing for a missing file.
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
        if (const std::optional<std::vector<std::string>> lines = ReadTextLines(file)) {
            entries = readGroup(*lines);
        } else {
            shell.beep(100, 100);  // unusable: every key takes its default
        }
    }
    const std::string home = homeDirectory();
    pref.LoadingPath = lookup(entries, "LOADINGPATH", home, kPathMax);
    pref.SavingPath = lookup(entries, "SAVINGPATH", home, kPathMax);
    pref.Filter = lookup(entries, "FILTER", "*.*", kFilterMax);
    pref.MacroPath = lookup(entries, "MACROPATH", home, kPathMax);
    pref.Editor = lookup(entries, "EDITOR", defaultEditor(), kPathMax);
    pref.xPos = numberValue(entries, "XPOS", "10");
    pref.yPos = numberValue(entries, "YPOS", "10");
    pref.cxClient = numberValue(entries, "XSIZE", "600");
    pref.cyClient = numberValue(entries, "YSIZE", "450");
    // Held to the slider's range: a larger value would size every analysis that uses it.
    pref.Max_Dim_E = std::clamp(numberValue(entries, "MAXDIM", "10"), 0, kMaxDimLimit);
    // Compared as text, unlike the numeric keys: exactly "1" means maximized, and " 1" or "01"
    // does not.
    pref.SizeFlag =
        lookup(entries, "CREATIONFLAGS", "1", kNumberMax) == "1" ? kSizeFlagMaximized : 0;
    pref.ShowResults = numberValue(entries, "SHOWRESULTS", "1") != 0;
    loadFigureEntries(entries, pref);
    return 0;
}

namespace {

// Merges entries made from the file's present group [KOV] into it (see SavePosition). Empty, or
// why the settings file may not be written.
std::string MergeIntoFile(const std::filesystem::path& file,
                          const std::function<Entries(const Entries& present)>& entries) {
    // The refusal test runs before the folder is created, so a refused save leaves no new folder
    // behind.
    std::string why = SettingsWriteRefusal(file, homeDirectory());
    std::error_code ec;
    if (why.empty() && file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    // Another process may save at the same time: its lines must survive the merge. The file is
    // looked at once more under the lock, which sits beside it in its own folder.
    std::optional<FileLock> lock;
    // The lock object lives until the function returns, so reading, merging and replacing all
    // happen within its lifetime. Moving the read above it would let a line saved in between be
    // lost.
    if (why.empty()) {
        lock.emplace(file);
        why = SettingsWriteRefusal(file, homeDirectory());
    }
    if (!why.empty()) {
        return why;
    }
    std::vector<std::string> lines;
    // A missing file leaves `lines` empty, from which mergeLines() builds a file holding just the
    // [KOV] group.
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
        std::optional<std::vector<std::string>> read = ReadTextLines(file);
        if (!read) {
            return {};  // a file that cannot be merged is left as it is
        }
        lines = std::move(*read);
    }
    // The callback sees the group as read under the lock, which lets RememberRecentFile extend the
    // latest list. It must run before `lines` is moved into mergeLines().
    const Entries merged = entries(readGroup(lines));
    ReplaceTextFile(file, mergeLines(std::move(lines), merged));
    return {};
}

std::string RecentKey(int n) { return "RECENT" + std::to_string(n); }

// Empty slots are skipped and the list closes up: RECENT1=a, RECENT2= and RECENT3=c give a, c.
std::vector<std::string> RecentEntries(const Entries& entries) {
    std::vector<std::string> files;
    for (int n = 1; n <= kRecentFiles; ++n) {
        if (std::string f = lookup(entries, RecentKey(n).c_str(), "", kPathMax); !f.empty()) {
            files.push_back(std::move(f));
        }
    }
    return files;
}

}  // namespace

// `refusal` is written only when there is a reason, so the caller should pass in an empty text.
// The present entries are ignored because these keys are replaced as a whole.
int SavePosition(const PREFERENCES& pref, const std::filesystem::path& file, std::string* refusal) {
    std::string why =
        MergeIntoFile(file, [&pref](const Entries&) {
            Entries entries = positionEntries(pref);
            addFigureEntries(pref, entries);
            return entries;
        });
    if (!why.empty() && refusal != nullptr) {
        *refusal = std::move(why);
    }
    return 0;
}

// The regular-file test comes first, so that a folder, pipe or device is not opened for reading.
std::vector<std::string> RecentFiles(const std::filesystem::path& file) {
    const std::optional<std::vector<std::string>> lines =
        IsRegularFile(file) ? ReadTextLines(file) : std::nullopt;
    return lines ? RecentEntries(readGroup(*lines)) : std::vector<std::string>{};
}

// The list is rebuilt from the one in the file. With a, b, c stored, remembering b gives b, a, c.
// Names are compared exactly, letter case included. A refused save is dropped without a message.
void RememberRecentFile(const std::filesystem::path& file, const std::string& series) {
    if (file.empty() || series.empty()) {
        return;
    }
    MergeIntoFile(file, [&series](const Entries& present) {
        std::vector<std::string> files{oneLine(series)};
        for (std::string& f : RecentEntries(present)) {
            if (f != files.front()) {
                files.push_back(std::move(f));
            }
        }
        Entries entries;
        // Every slot is written, unused ones as empty. Leaving them out would keep their old lines
        // in the file, since the merge changes only keys it is given.
        for (int n = 1; n <= kRecentFiles; ++n) {
            const std::size_t i = static_cast<std::size_t>(n - 1);
            entries.emplace_back(RecentKey(n), i < files.size() ? files[i] : "");
        }
        return entries;
    });
}

// Leaves LogY, LineWidthPt and SquarePictures alone, which LoadKovIni fills, so it can run after
// the load without undoing it. Records whose pointer is null are skipped.
int PrefInit(PREFERENCES& pref) {
    if (PLOTDATA* p = pref.pPlotData) {
        p->style = 1000;
        p->color = 1017;
        p->grid = 1020;
        p->markerstyle = 1104;
        p->Lines = 1;
        p->LineType = 1189;
        p->LineWidth = 1192;
        p->PlotFkt_ID = 1;
        p->PlotxSize = 6;
        p->PlotySize = 4;
        p->Printer_offset = 3;
        p->Pagexoffset = 0;
        p->Pageyoffset = 25;
        p->Output = 0;
        p->RedValue = 0x900000;
        p->GreenValue = 0x9000;
        p->zf = 1.1;
        p->sf = 1.3;
        p->RealTimeFlag = 0;
        p->PlotTitle = "1-dimensional plot of x(t)";
        p->PlotxLabel = "x - Values";
        p->PlotyLabel = "y - Values";
        if (RGBSETTINGS* rgb = p->Rgb) {
            rgb->phi = 0.2;
            rgb->theta = -0.2;
            rgb->offset = 50;
            rgb->distance = 300;
        }
        // Zero size and dimension stand for no series loaded.
        if (HEADER* h = p->Header) {
            h->Kind = 0;
            h->Size = 0;
            h->ndim = 0;
        }
    }
    if (DEQ* d = pref.pDeq) {
        // The three right-hand sides are those of the Rössler system with a = b = 0.2 and c = 5.7.
        // Numbers are kept as text, just as the formulas are.
        d->xtext = "-(y+z)";
        d->ytext = "x+0.2*y";
        d->ztext = "0.2+z*(x-5.7)";
        d->ndata = "2048";
        d->accuracy = "0.0001";
        d->time_step = "0.1";
        SetStartValues(*d, "0.1", "0.1", "0.0");
    }
    return 0;
}

// The cut matches the length the loader accepts, so a value saved from here reads back unchanged
// by that limit. Unknown field ids are ignored.
void PreferencesNotebook::fieldChanged(int fieldId, const std::string& text) {
    const std::string value = text.substr(0, kPathMax);
    switch (fieldId) {
        case 1603:
            m_copy.LoadingPath = value;
            break;
        case 1604:
            m_copy.SavingPath = value;
            break;
        case 1605:
            m_copy.MacroPath = value;
            break;
        case 1611:
            m_copy.Editor = value;
            break;
        default:
            break;
    }
}

void PreferencesNotebook::showResultsChanged(bool show) { m_copy.ShowResults = show; }

// The returned text shows the clamped value, not the argument: -3 stores 0 and gives "0", so field
// and record agree.
std::string PreferencesNotebook::sliderMoved(int increment) {
    m_copy.Max_Dim_E = std::clamp(increment, 0, kMaxDimLimit);
    return std::to_string(m_copy.Max_Dim_E);
}

// The record is assigned as a whole, in one step. Until this call the live preferences hold none
// of the edits, which is why cancel() has nothing to undo.
int PreferencesNotebook::ok() {
    m_pref = m_copy;
    return 1;
}

}  // namespace kov
