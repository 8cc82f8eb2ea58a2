/*
 * Checks the way from a command, control or request to a help panel number, from there to a page
 * name with an optional anchor, and that the generated pages contain the anchors and headings.
 * Another test searches for the help folder, starting from a program path or from KOV_HELP. The
 * reference page test is compiled only if KOV_HELP_BUILD_DIR is defined, because it reads a page
 * built beforehand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "HelpPages.h"
#include "HelpTable.h"
#include "Slurp.h"
#include "TempDir.h"

namespace kov::test {
namespace {

TEST(HelpTable, FindsThePanelOfCommandsWindowsAndControls) {
    EXPECT_EQ(HelpPanelForCommand(107), 31005);
    EXPECT_EQ(HelpPanelForCommand(435), 34020);
    EXPECT_EQ(HelpPanelForCommand(704), kHelpMacroReference);
    // 0 means that no panel is known.
    EXPECT_EQ(HelpPanelForCommand(999), 0);
    EXPECT_EQ(HelpPanelForControl(1255, 1257), 33008);
    EXPECT_EQ(HelpPanelForControl(1214, 1213), 33004);
    EXPECT_EQ(HelpPanelForControl(1214, 1), 37000);
    EXPECT_EQ(HelpPanelForControl(300, 42), 33000);
    EXPECT_EQ(HelpPanelForControl(3500, 3501), 0);
    EXPECT_EQ(HelpPanelForRequest(1, 616), 36005);
    EXPECT_EQ(HelpPanelForRequest(1255, 1256), 33008);
    EXPECT_EQ(HelpPanelForRequest(1255, 2), 31000);
    // The pair that gives 0 in HelpPanelForControl gives the general panel here, so a request for
    // something unknown still shows help.
    EXPECT_EQ(HelpPanelForRequest(3500, 3501), kHelpGeneral);

    EXPECT_EQ(HelpPageFor(kHelpIndex), "index.html");
    EXPECT_EQ(HelpPageFor(kHelpGeneral), "general.html");
    EXPECT_EQ(HelpPageFor(kHelpUsing), "using.html");
    EXPECT_EQ(HelpPageFor(37004), "reference.html");
    EXPECT_EQ(HelpPageFor(31004), "general.html#31004");
    EXPECT_EQ(HelpPageFor(37000), "general.html#37000");
    // An unknown panel gets the bare page name, without an anchor.
    EXPECT_EQ(HelpPageFor(12345), "general.html");
}

TEST(HelpPages, GeneralHelpHasASectionForEveryPanel) {
    const std::string general = HelpGeneralPage();
    // Walks the table itself, so a panel added there without a section on the page fails here.
    for (const HELPPANEL& p : HelpMenuPanels()) {
        EXPECT_NE(general.find("id=\"" + std::to_string(p.panel) + "\""), std::string::npos)
            << p.panel;
    }
    for (const HELPWINDOW& w : HelpWindows()) {
        EXPECT_NE(general.find("id=\"" + std::to_string(w.extendedPanel) + "\""),
                  std::string::npos);
    }
}

TEST(HelpPages, HelpFolderIsFoundBesideTheProgramOrNamed) {
    TempDir tmp("kov-help");
    const auto help = tmp.path() / "share" / "kovalin" / "help";
    std::string reason;
    ASSERT_TRUE(WriteHelpPages(help, {}, reason)) << reason;
    ::unsetenv("KOV_HELP");
    // The bin folder is not created; the search works from its path.
    EXPECT_EQ(FindHelpFolder(tmp.path() / "bin"), help);
    EXPECT_EQ(FindHelpFolder(tmp.path() / "app" / "window"), help);
    // Four levels down is too deep for the upward search, while two levels, as in app/window,
    // still succeed.
    EXPECT_TRUE(FindHelpFolder(tmp.path() / "a" / "b" / "c" / "d").empty());
    ::setenv("KOV_HELP", tmp.path().c_str(), 1);
    // A KOV_HELP folder without the pages gives an empty result; the good folder beside the
    // program is not used instead.
    EXPECT_TRUE(FindHelpFolder(tmp.path() / "bin").empty());
    ::setenv("KOV_HELP", help.c_str(), 1);
    EXPECT_EQ(FindHelpFolder("/nowhere/bin"), help);
    ::unsetenv("KOV_HELP");
}

#ifdef KOV_HELP_BUILD_DIR
TEST(HelpPages, ReferenceListsTheMacroFunctionsInRegistrationOrder) {
    const std::vector<std::string> expected = {
        "CALCAUTOCORRELATION", "CALCLYAPUNOV", "CALCPREDICTIONERROR", "CALCMUTUALINFORMATION",
        "CALCSINGULARVALUES", "CALCKOLMOGOROV", "CALCFILLFACTOR", "CALCWAVELET",
        "CALCCORRELATIONDIM", "GETACFMIN", "GETTSLENGTH", "GETTSDIM", "GETEMBEDDINGDIM",
        "GETDELAY", "LOADTS", "PLOT1D", "PLOT3D", "PLOTACF", "PRINTSCREEN", "SAVETS",
        "GETENTROPYVALUES", "SAVEMETAFILE", "SETDELAY", "SETEMBEDDINGDIM", "ADDSPECIALPOINTS",
        "SHOWSPECIALPOINTS", "GETLYAPUNOVEXPONENTS", "CALCLYAPUNOVBIFURCATION",
        "GETCORRELATIONDIM", "QUERY", "PLOTFUNCTION", "COPYOUTPUT", "SAVEOUTPUT",
        "SETTITLETEXT", "SETLABELTEXT", "UPDATESCREEN", "SETVIEWPORT", "GETVIEWPORT",
        "SETTSLENGTH", "SETTSOFFSET", "SETMAXDIMENSION", "GETMAXDIMENSION", "RANKTS"};
    const std::string page = slurp(std::string(KOV_HELP_BUILD_DIR) + "/reference.html");
    const std::regex heading("<h3 id=\"([A-Z0-9]+)\">");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), heading);
         it != std::sregex_iterator(); ++it) {
        // Group 1 is the id alone. The match points into page, which has to outlive the loop.
        names.push_back((*it)[1]);
    }
    // Functions added later follow the 43 first ones.
    ASSERT_GE(names.size(), expected.size());
    // Cuts off later additions so that the first names are compared in order. The assertion before
    // it prevents resize from padding a short list with empty strings.
    names.resize(expected.size());
    EXPECT_EQ(names, expected);
    for (const char* part : {"id=\"VISUALMODE\"", "error 40", "<td>4096</td><td>correlation "
                             "dimension</td>", "<td>128</td><td>Fourier spectrum</td>",
                             "\"0\"", "SAY"}) {
        EXPECT_NE(page.find(part), std::string::npos) << part;
    }
}
#endif

}  // namespace
}  // namespace kov::test
