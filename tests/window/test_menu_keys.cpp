/*
 * Checks the wording of the menu table and the help texts. One test reduces each menu row to the
 * letter after its tilde and demands that no letter occurs twice in one menu, then that no
 * accelerator equals Alt plus a menu bar letter. The other collects menu rows, titles and help
 * pages into one list and searches it for known misspellings.
 */
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QString>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ControlText.h"
#include "HelpPages.h"
#include "HelpTable.h"
#include "MenuTable.h"

namespace kov::test {
namespace {

// The letter after "~", lower case; 0 when the text has none.
char mnemonic(const char* text) {
    // "E~xit" gives 'x'. A tilde that ends the text is passed over, because c[1] is then the
    // terminator. The cast to unsigned char keeps tolower defined for bytes above 127.
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '~' && c[1] != '\0') {
            return static_cast<char>(std::tolower(static_cast<unsigned char>(c[1])));
        }
    }
    return 0;
}

TEST(MenuKeys, MnemonicsAreUniqueInEveryMenuAndNoAcceleratorTakesAMenuBarLetter) {
    std::map<int, std::set<char>> used;
    std::set<QKeySequence> menuBarKeys;
    for (const MenuRow& row : MainMenuRows()) {
        const char letter = mnemonic(row.text);
        if (letter == 0) {
            continue;
        }
        // insert() reports false in second when the menu already holds the letter, so the failure
        // names the later of the two rows.
        EXPECT_TRUE(used[row.parent].insert(letter).second)
            << "'" << letter << "' twice in menu " << row.parent << ": " << row.text;
        if (row.parent == 0) {
            menuBarKeys.insert(QKeySequence(QStringLiteral("Alt+%1").arg(QChar(letter).toUpper())));
        }
    }
    EXPECT_EQ(used[0].size(), 8U);
    // Every menu bar letter opens its menu: Alt+E is Edit's, Alt+T the Estimators'.
    EXPECT_EQ(used[0], (std::set<char>{'f', 'e', 'c', 'p', 'o', 's', 't', 'h'}));
    // The count keeps the loop from passing merely because no row had an accelerator.
    int accelerators = 0;
    for (const MenuRow& row : MainMenuRows()) {
        if (*row.accelerator == '\0') {
            continue;
        }
        ++accelerators;
        EXPECT_EQ(menuBarKeys.count(QKeySequence(QString::fromUtf8(row.accelerator))), 0U)
            << row.accelerator << " opens a menu: " << row.text;
    }
    EXPECT_EQ(accelerators, 4);
}

TEST(MenuKeys, NoVisibleTextIsMisspelt) {
    std::vector<std::string> texts;
    for (const MenuRow& row : MainMenuRows()) {
        texts.emplace_back(row.text);
    }
    for (int base : {9000, 9100, 9200}) {
        // Each base covers 25 ids, for example 9000 to 9024.
        for (int id = base; id < base + 25; ++id) {
            texts.push_back(TitleString(id));
        }
    }
    for (const HELPPANEL& p : HelpMenuPanels()) {
        texts.push_back(std::string(p.title) + " " + p.text);
    }
    for (const HELPWINDOW& w : HelpWindows()) {
        texts.push_back(std::string(w.title) + " " + w.text);
    }
    texts.push_back(HelpGeneralPage());
    texts.push_back(HelpKeysPage());
    texts.push_back(HelpUsingPage());
    const char* misspelt[] = {"Sectrum",     "Dimnesion",   "sprectrum", "Accurary",
                              "Konvergence", "korrelation", "Produkt",   "Modell",
                              "Lyaponov"};
    for (const std::string& text : texts) {
        for (const char* word : misspelt) {
            EXPECT_EQ(text.find(word), std::string::npos) << word << " in: " << text;
        }
        // "time serie" has 10 characters, so the 11 taken here must end in "s". Searching on from
        // at + 1 reaches later occurrences too.
        for (std::size_t at = text.find("time serie"); at != std::string::npos;
             at = text.find("time serie", at + 1)) {
            EXPECT_EQ(text.substr(at, 11), "time series") << text;
        }
    }
}

}  // namespace
}  // namespace kov::test
