/*
 * Registers the commands that choose what the plot window shows. Fixed plots are described once as
 * PlotCommand records, with a precondition, a mode, columns and text ids, and handed to the
 * registry. The user-defined plots build such a record at run time from a dialog and pass it to
 * Workbench::selectPlot. The Poincaré maps use no record and change the shared records themselves.
 */
#include <string>

#include "CommandTable.h"
#include "Workbench.h"

namespace kov {

namespace {

// The test reads the store each time it is called, so it follows the series loaded at that moment.
auto columnsAtLeast(int n) {
    return [n](const Workbench& wb) { return wb.store().Header.ndim >= n; };
}

auto embeddedAtLeast3() {
    return [](const Workbench& wb) {
        return wb.store().Emb.Used_dim_E >= 3 && wb.store().Pts.RECMatrix;
    };
}

// A `second` of -1 means a one-column plot. Columns count from 0, so the highest index plus one
// must exist: 404 with columns 2 and -1 needs max(2, -1) + 1 = 3.
PlotCommand seriesPlot(int id, int mode, int first, int second, int title, int status) {
    PlotCommand p;
    p.id = id;
    p.precondition = columnsAtLeast(std::max(first, second) + 1);
    p.PaintFlag = mode;
    p.Witch = mode;
    p.PlotFkt_ID = 1;
    p.plot_id = first;
    p.plot_idd = second;
    p.titleId = title;
    p.statusId = status;
    return p;
}

void trackballOff(Workbench& wb) {
    wb.records().TrackBallFlag = 0;
    wb.records().TrackDown = 0;
}

PlotCommand view3D(int id, int witch, int title, int status, bool embedded) {
    PlotCommand p;
    p.id = id;
    // The two lambdas have different types, so both are wrapped in std::function to give the
    // conditional a common type.
    p.precondition = embedded ? std::function<bool(const Workbench&)>(embeddedAtLeast3())
                              : std::function<bool(const Workbench&)>(columnsAtLeast(3));
    // All four 3D views share this mode and differ in Witch.
    p.PaintFlag = 3;
    p.Witch = witch;
    p.titleId = title;
    p.statusId = status;
    p.extra = [](Workbench& wb) {
        trackballOff(wb);
        wb.init3DPlot();
    };
    return p;
}

// `slot` names a member of PTSSTR, not a block, so the precondition looks up the result when it is
// asked. A matrix computed after registration thus makes the plot available.
PlotCommand resultPlot(int id, int mode, int function, int title, int status,
                       BlockPtr PTSSTR::*slot) {
    PlotCommand p;
    p.id = id;
    p.precondition = [slot](const Workbench& wb) {
        return wb.store().Header.ndim >= 1 && wb.store().Pts.*slot;
    };
    p.PaintFlag = mode;
    p.Witch = mode;
    p.PlotFkt_ID = function;
    p.plot_id = 0;
    // Mode 2 plots column 1 against column 0; the other results use column 0 alone.
    p.plot_idd = mode == 2 ? 1 : -1;
    p.titleId = title;
    p.statusId = status;
    return p;
}

// "User defined..." (405 one column, 410 two): the dialog offers the current title and labels
// and returns the chosen columns, which must exist.
CommandResult userDefinedPlot(Workbench& wb, int id) {
    KOVRECORDS& r = wb.records();
    const int columns = r.Store.Header.ndim;
    const int needed = id == 405 ? 1 : 2;
    if (columns < needed) {
        return CommandResult::Refused;
    }
    INFOPLOT& info = r.InfoPlot;
    info.Max = id == 405 ? columns : columns - 1;
    info.MenuID = id;
    // The dialog's texts are limited to 49 characters, so longer titles and labels come back
    // shortened once the dialog is accepted.
    info.Text_x = r.PlotData.PlotxLabel.substr(0, 49);
    info.Text_y = r.PlotData.PlotyLabel.substr(0, 49);
    info.Text_Title = r.PlotData.PlotTitle.substr(0, 49);
    if (!RunDialog(wb.shell(), DLG_USERPLOT, info)) {
        return CommandResult::Refused;
    }
    // The ranges are checked again because the columns come from the dialog. Command 405 uses only
    // rc_y, so whatever rc_x holds is ignored.
    const bool valid = info.rc_y >= 0 && info.rc_y < columns &&
                       (id == 405 || (info.rc_x >= 0 && info.rc_x < columns));
    if (!valid) {
        return CommandResult::Refused;
    }
    PlotCommand p;
    p.id = id;
    p.PaintFlag = id == 405 ? 1 : 2;
    p.Witch = p.PaintFlag;
    p.PlotFkt_ID = 1;
    // With two columns x goes first and y second; a single column is the y choice, with -1 marking
    // the absent second.
    p.plot_id = id == 405 ? info.rc_y : info.rc_x;
    p.plot_idd = id == 405 ? -1 : info.rc_y;
    p.statusId = id == 405 ? 402 : 407;
    // Captures nothing and reads InfoPlot when it runs, so the texts must still be there at that
    // point.
    p.extra = [](Workbench& w) {
        KOVRECORDS& rec = w.records();
        rec.PlotData.PlotTitle = rec.InfoPlot.Text_Title;
        rec.PlotData.PlotxLabel = rec.InfoPlot.Text_x;
        rec.PlotData.PlotyLabel = rec.InfoPlot.Text_y;
    };
    return wb.selectPlot(p);
}

// 312 (mode 12, the series) and 313 (mode 17, the embedded series): the Poincare-map windows.
CommandResult poincareMap(Workbench& wb, int mode) {
    KOVRECORDS& r = wb.records();
    const bool embedded = mode == 17;
    const bool usable = embedded ? r.Store.Emb.Used_dim_E > 2 && r.Store.Pts.RECMatrix
                                 : r.Store.Header.ndim > 2 && r.Store.Pts.TSMatrix;
    // Selecting the map that is already shown is refused, which keeps its window from being
    // initialised again.
    if (!usable || r.PaintFlag == mode) {
        return CommandResult::Refused;
    }
    // Switching straight from one map to the other must leave the old one first, while the flags
    // still describe it.
    if (r.PoincareFlag != 0 && r.PoincareFlag != mode) {
        wb.leavePoincare();
    }
    r.PaintFlag = mode;
    r.PoincareFlag = mode;
    PLOTDATA& pd = r.PlotData;
    pd.Witch = mode;
    if (embedded) {
        // The embedded header is refreshed before PLOTDATA points at it. Header is a plain pointer
        // into the records, so it follows later changes there.
        wb.refreshEmbeddedHeader();
        pd.Header = &r.EmbHeader;
    } else {
        pd.Header = &r.Store.Header;
    }
    r.Poincare.PaintFlag = mode;
    // Cleared before Poincare_init, so each map starts without a level from the previous one.
    r.Poincare.LevelSet = false;
    r.Poincare.cxClient = pd.cxClient;
    r.Poincare.cyClient = pd.cyClient;
    wb.SetupControlText(embedded ? 313 : 312);
    wb.showStatusTexts();
    wb.invalidate();
    wb.shell().Poincare_init(r.Poincare);
    return CommandResult::Done;
}

}  // namespace

void RegisterPlotCommands(Registry& r) {
    for (int mode : {12, 17}) {
        r.addCommand(mode == 12 ? 312 : 313,
                     [mode](Workbench& wb, std::intptr_t) { return poincareMap(wb, mode); });
    }
    r.addPlot(seriesPlot(402, 1, 0, -1, 9000, 402));
    r.addPlot(seriesPlot(403, 1, 1, -1, 9001, 402));
    r.addPlot(seriesPlot(404, 1, 2, -1, 9002, 402));
    r.addPlot(seriesPlot(407, 2, 0, 1, 9006, 407));
    r.addPlot(seriesPlot(408, 2, 0, 2, 9007, 407));
    r.addPlot(seriesPlot(409, 2, 1, 2, 9008, 407));
    r.addPlot(view3D(411, 3, 0, 411, false));
    r.addPlot(view3D(412, 4, 9024, 412, false));
    r.addPlot(view3D(435, 5, 0, 435, true));
    r.addPlot(view3D(440, 6, 9024, 440, true));
    r.addPlot(resultPlot(425, 1, 5, 9012, 425, &PTSSTR::MUTMatrix));
    r.addPlot(resultPlot(428, 1, 6, 9013, 428, &PTSSTR::SVDMatrix));
    r.addPlot(resultPlot(429, 1, 7, 9015, 429, &PTSSTR::FNBMatrix));
    r.addPlot(resultPlot(430, 2, 8, 9016, 430, &PTSSTR::KEMatrix));
    for (int id : {405, 410}) {
        r.addCommand(id, [id](Workbench& wb, std::intptr_t) { return userDefinedPlot(wb, id); });
    }

    // Clearing the window is registered as a plot of mode 0, the mode in which the output commands
    // refuse. It sets no precondition and, unlike the others, turns enablesPlotItems off.
    PlotCommand clear;
    clear.id = 203;
    clear.PaintFlag = 0;
    clear.Witch = -1;
    clear.statusId = 203;
    clear.enablesPlotItems = false;
    r.addPlot(std::move(clear));
}

}  // namespace kov
