/*
 * Builds the HTML help as strings and writes them into a folder. Each page function assembles a
 * body and hands it to page, which adds the head, the heading and the link back to the index,
 * while section and codeTable supply the repeated pieces. The general page draws on the help
 * table, and the reference and command pages on the lists the caller passes in HELPPAGES.
 * WriteHelpPages has all texts ready in memory before it writes the first file.
 */
#include "HelpPages.h"

#include <system_error>

#include "AtomicFile.h"
#include "HelpTable.h"

namespace kov {

namespace {

// Works on one character at a time and appends to a separate string, so the ampersand of an entity
// just added is not escaped again. The bytes of multi-byte UTF-8 characters take the default
// branch and pass unchanged, which suits the charset that page declares.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Escapes the title but inserts the body as it stands, so a caller must pass finished HTML in
// which plain texts have already been escaped.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + escape(title) +
           "</title></head>\n<body>\n<h1>" + escape(title) + "</h1>\n" + body +
           "<p><a href=\"index.html\">Help Index</a></p>\n</body></html>\n";
}

// The anchor is the bare panel number, because HelpPageFor builds its links that way: panel 31004
// is reached as general.html#31004. Changing the form here means changing it there too.
std::string section(int anchor, const std::string& title, const std::string& text) {
    const std::string id = std::to_string(anchor);
    return "<h2 id=\"" + id + "\"><a name=\"" + id + "\"></a>" + escape(title) + "</h2>\n<p>" +
           escape(text) + "</p>\n";
}

// An empty list still gives a complete table, with the header row alone.
std::string codeTable(const std::string& heading, const std::vector<RexxCodeDoc>& codes) {
    std::string t = "<table border=\"1\" cellpadding=\"3\">\n<tr><th>Value</th><th>" +
                    escape(heading) + "</th></tr>\n";
    for (const RexxCodeDoc& c : codes) {
        t += "<tr><td>" + std::to_string(c.code) + "</td><td>" + escape(c.meaning) +
             "</td></tr>\n";
    }
    return t + "</table>\n";
}

}  // namespace

// The link targets must match the file names listed in WriteHelpPages; renaming a page means
// changing both, and for the index also the link in page.
std::string HelpIndexPage() {
    return page("Kovalin",
                "<p>Kovalin is a workbench for the analysis of time series with the methods "
                "of nonlinear dynamics.</p>\n<ul>\n"
                "<li><a href=\"general.html\">General Help</a>: every menu command</li>\n"
                "<li><a href=\"using.html\">Using Help</a></li>\n"
                "<li><a href=\"keys.html\">Keys</a>: accelerators, F1, Esc and the mouse</li>\n"
                "<li><a href=\"reference.html\">Macro Reference</a>: the REXX functions</li>\n"
                "<li><a href=\"commands.html\">Command List</a>: the menu commands by id and "
                "name, for kovcli commands and kovcli plot</li>\n"
                "</ul>\n");
}

std::string HelpGeneralPage() {
    std::string body;
    // Windows and menu commands share one set of anchors on this page, so a window's extended
    // panel must not have the number of a menu panel: 31000 belongs to a window and 31001 to the
    // command New.
    for (const HELPWINDOW& w : HelpWindows()) {
        body += section(w.extendedPanel, w.title, w.text);
    }
    for (const HELPPANEL& p : HelpMenuPanels()) {
        body += section(p.panel, p.title, p.text);
    }
    return page("General Help", body);
}

std::string HelpUsingPage() {
    return page("Using Help",
                "<p>F1 on a menu item or in a dialog opens the help on it; the Help buttons do "
                "the same. The help menu opens the index, the general help, this page and the "
                "macro reference.</p>\n<p>Links lead to other topics; Back and Forward return "
                "along the topics already shown. Esc closes the help window.</p>\n");
}

// The rows are fixed text, not drawn from a table. A changed key needs a changed row here, and
// Ctrl+Shift+P is also named in the help panel of command 307.
std::string HelpKeysPage() {
    return page("Keys",
                "<table border=\"1\" cellpadding=\"3\">\n"
                "<tr><th>Key</th><th>Action</th></tr>\n"
                "<tr><td>Ctrl+S</td><td>Save Time Series</td></tr>\n"
                "<tr><td>Ctrl+P</td><td>Print Screen</td></tr>\n"
                "<tr><td>Alt+D</td><td>Correlation Dimension</td></tr>\n"
                "<tr><td>Ctrl+Shift+P</td><td>Prediction Error (Alt+P opens the Plot menu)"
                "</td></tr>\n"
                "<tr><td>Alt+underlined letter</td><td>Opens that menu: File, Edit, Calculate, "
                "Plot, Options, Special, Estimators (Alt+T), Help</td></tr>\n"
                "<tr><td>F1</td><td>Help on the menu item or dialog</td></tr>\n"
                "<tr><td>Esc</td><td>Closes a dialog or the REXX output window without "
                "answering; closes the help window</td></tr>\n"
                "<tr><td>Double click</td><td>In a 3-D view or with the trackball: the view "
                "angles; else starts the series editor</td></tr>\n"
                "<tr><td>Right button</td><td>The pop-up menu of the plot</td></tr>\n"
                "<tr><td>Right drag or Shift+drag</td><td>In a curve or phase plot: zooms to "
                "the rectangle (Special - Zoom - Reset Zoom shows all again)</td></tr>\n"
                "<tr><td>Ctrl+drag or middle drag</td><td>Moves a curve or phase plot's "
                "ranges</td></tr>\n"
                "<tr><td>Drag with the trackball on</td><td>Rotates the 3-D view</td></tr>\n"
                "</table>\n");
}

std::string HelpReferencePage(const HELPPAGES& macros) {
    std::string body =
        "<p>A macro is a REXX program (*.cmd, *.rex, *.rexx) started with Special - Rexx "
        "Program - Start. Its functions ask the workbench to load, compute, plot and save; "
        "each waits until the workbench has done it.</p>\n"
        "<p>A function that reports a status returns \"0\" when the workbench carried the "
        "request out and \"1\" when it could not. A call with the wrong number or kind of "
        "arguments is an incorrect call: the interpreter stops the macro with error 40 "
        "(Incorrect call to routine).</p>\n<h2>Functions</h2>\n<ul>\n";
    // The functions are gone through twice, first for the list of links and then for the entries
    // they lead to. Both loops use the plain name as the anchor, so names must be unique and hold
    // no characters special to HTML.
    for (const RexxFunctionDoc& f : macros.functions) {
        body += "<li><a href=\"#" + f.name + "\">" + f.name + "</a></li>\n";
    }
    body += "</ul>\n";
    for (const RexxFunctionDoc& f : macros.functions) {
        body += "<h3 id=\"" + f.name + "\"><a name=\"" + f.name + "\"></a>" + f.name +
                "</h3>\n<dl>\n<dt>Arguments</dt><dd>" + escape(f.arguments) +
                "</dd>\n<dt>Action</dt><dd>" + escape(f.action) + "</dd>\n<dt>Result</dt><dd>" +
                escape(f.result) + "</dd>\n</dl>\n";
    }
    // The mask is a sum because SelectForSaving tests its single bits: 1 + 4 = 5 asks for Ts and
    // Entropy.
    body += "<h2 id=\"SAVETS_MASK\">The mask of SAVETS</h2>\n"
            "<p>The sum of the values of the results to save; the format is 0 for NLD, 1 for "
            "text.</p>\n" +
            codeTable("Result", macros.saveTsBits);
    body += "<h2 id=\"PLOTFUNCTION_CODES\">The codes of PLOTFUNCTION</h2>\n" +
            codeTable("Plot", macros.plotCodes);
    body += "<h2 id=\"VISUALMODE\">VISUALMODE</h2>\n"
            "<p>The command \"VISUALMODE ON\" opens the window \"Kovalin REXX Output\"; "
            "\"VISUALMODE OFF\" closes it. Any other command to the environment KOVFUNCS "
            "fails with RC \"CALCULATION FAILURE\".</p>\n"
            "<h2 id=\"SAY\">SAY</h2>\n"
            "<p>While the output window is open, SAY and trace lines appear in it; Save "
            "writes its text to KOV.LOG in ~/.local/state/kovalin, Copy puts it on the "
            "clipboard. Without the window they go to the terminal.</p>\n";
    return page("Macro Reference", body);
}

std::string HelpCommandsPage(const std::vector<HelpCommand>& commands) {
    std::string body =
        "<p>Every menu command has a number (its id) and a name. <code>kovcli commands</code> "
        "and <code>kovcli plot</code> take either, in the order they are to run; "
        "<code>kovcli commands --list</code> prints this table. A command needs what the "
        "menu needs before it enables it.</p>\n"
        "<table border=\"1\" cellpadding=\"3\">\n"
        "<tr><th>Id</th><th>Name</th><th>Menu</th><th>Needs</th></tr>\n";
    for (const HelpCommand& c : commands) {
        body += "<tr><td>" + std::to_string(c.id) + "</td><td>" + escape(c.name) + "</td><td>" +
                escape(c.path) + "</td><td>" + escape(c.needs) + "</td></tr>\n";
    }
    // The closing tag is added here, outside the loop, so the table is complete even without
    // commands.
    return page("Command List", body + "</table>\n");
}

bool WriteHelpPages(const std::filesystem::path& folder, const HELPPAGES& macros,
                    std::string& reason) {
    std::error_code ec;
    // With the error code the call reports a failure instead of throwing, and a folder that
    // already exists is not an error.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        reason = ec.message();
        return false;
    }
    const std::pair<const char*, std::string> pages[] = {
        {"index.html", HelpIndexPage()},   {"general.html", HelpGeneralPage()},
        {"using.html", HelpUsingPage()},   {"keys.html", HelpKeysPage()},
        {"reference.html", HelpReferencePage(macros)},
        {"commands.html", HelpCommandsPage(macros.commands)},
    };
    for (const auto& [name, text] : pages) {
        // The first failure ends the run without undoing earlier pages, so the folder may then
        // hold new pages beside old or absent ones. The index is written first, so its presence
        // does not prove that the set is complete.
        if (!WriteFileReplacing(folder / name, text, reason)) {
            return false;
        }
    }
    return true;
}

}  // namespace kov
