/*
 * Implements the main window's file, settings, view and help commands and binds them to their ids.
 * RegisterMainCommands stores one callable per id; when it runs, it works on the records held by
 * the Workbench and returns a CommandResult. That result also decides when a waiting macro goes
 * on: Done and Refused release it at once, while AwaitPaint can hold it until the next repaint, so
 * it is returned only after invalidate(). Commands that replace the series first make sure that no
 * job runs, then free the old data, load or reset the header, and refresh menus and plot state
 * last.
 */
#include <any>
#include <cstdio>
#include <optional>
#include <string>

#include "CommandTable.h"
#include "ControlText.h"
#include "FigureExportDialog.h"
#include "JobHelpers.h"
#include "KovVersion.h"
#include "PlotZoom.h"
#include "Preferences.h"
#include "SampleTimeDialog.h"
#include "TextNumbers.h"
#include "Workbench.h"
#include "kovKernel.h"

namespace kov {

namespace {

using R = CommandResult;

// 101: after the confirmation, an empty series.
R newSeries(Workbench& wb) {
    if (wb.TestRunningThreads() != 0) {
        return R::Refused;
    }
    // The record only carries the title and the question into the dialog; nothing is read back
    // from it, only whether OK was pressed.
    ABOUTDIALOG confirm{"KOV - Info", {"Do you really want to quit the actual time series."}};
    // A job may have started while the dialog was up.
    if (!RunDialog(wb.shell(), DLG_NEW_CONFIRM, confirm) || wb.TestRunningThreads() != 0) {
        return R::Refused;
    }
    KOVRECORDS& r = wb.records();
    HEADER& h = r.Store.Header;
    wb.blankScreen();
    wb.FreeMatrix();
    SetEmbeddingParam(r.Store.Emb);
    h.FileName = "None";
    wb.shell().setTitle("Kovalin - None");
    h.Size = 0;
    h.ndim = 0;
    r.TrackBallFlag = 0;
    h.t_sec = 0.0;
    h.Kind = 0;
    wb.EnableMenuItem(101);
    wb.invalidate();
    wb.CheckMenu();
    // Done although a repaint was requested: a macro does not wait for the emptied window to be
    // drawn.
    return R::Done;
}

// A chosen path longer than a file name may be is refused, never cut.
bool fileNameFits(Workbench& wb, const std::string& path) {
    // The limit is inclusive: a path of exactly kFileNameMax bytes passes.
    if (path.size() <= kFileNameMax) {
        return true;
    }
    wb.shell().beep(400, 100);
    wb.shell().messageBox("Kovalin:", "The file name is too long.", MsgButtons::Ok, MsgIcon::Error);
    return false;
}

// The generic sentence stands alone, or gets the loader's own reason as a second line when
// loadRefusal() has one. Call it before another load replaces that reason.
void reportLoadFailure(Workbench& wb) {
    wb.shell().beep(400, 100);
    std::string text = "Wrong file format or file seems to be damaged !!";
    if (!wb.loadRefusal().empty()) {
        text += "\n" + wb.loadRefusal();
    }
    wb.shell().messageBox("Can't open the specified file:", text, MsgButtons::Ok, MsgIcon::Error);
}

// After a text table: the sampling interval from dialog 2450 (the table states none). A value
// that is no interval beeps and keeps 1.0 s.
void askSampleTime(Workbench& wb) {
    HEADER& h = wb.records().Store.Header;
    // The dialog runs on a local std::any and not through RunDialog, because the record is text
    // that must first be turned into a number. Cancel leaves t_sec as the loader set it.
    std::any record = SAMPLETIMEDIALOG{FieldNumber(h.t_sec)};
    if (!wb.shell().dialog(DLG_SAMPLETIME, record)) {
        return;
    }
    const std::optional<double> t_sec = SampleTimeOf(std::any_cast<SAMPLETIMEDIALOG&>(record));
    if (t_sec) {
        h.t_sec = *t_sec;
    } else {
        wb.shell().beep(400, 100);
    }
}

// 102: the file dialog, then the load with the length message.
R openSeries(Workbench& wb) {
    if (wb.TestRunningThreads() != 0) {
        return R::Refused;
    }
    KOVRECORDS& r = wb.records();
    const std::optional<std::string> chosen =
        wb.shell().fileDialog("Open Time Series", FolderPattern(r.Pref.LoadingPath, "*"), false);
    // The order of the tests matters: a cancelled dialog ends here without any message, and the
    // jobs are tested again because one may have started while the dialog was open.
    if (!chosen || !fileNameFits(wb, *chosen) || wb.TestRunningThreads() != 0) {
        return R::Refused;
    }
    r.PaintFlag = 0;
    wb.SetupControlText(203);
    wb.showStatusTexts();
    wb.FreeMatrix();
    // The loader finds its file through the header, so the name must be set before loadSeries().
    // If the load then fails, the former series does not come back: the store stays empty.
    r.Store.Header.FileName = *chosen;
    if (wb.loadSeries(true) != 0) {
        reportLoadFailure(wb);
        return R::Refused;
    }
    // Reached only after a successful load, so a file that could not be read does not enter the
    // recent list.
    RememberRecentFile(wb.iniFile(), r.Store.Header.FileName);
    // Asked before afterNewSeries(), so that the state set up there already goes with the interval
    // the user entered.
    if (wb.loadedFormat() == SeriesFormat::Ascii) {
        askSampleTime(wb);
    }
    wb.afterNewSeries();
    return R::Done;
}

// Writes under the current FileName with the current Saving choices and asks nothing. Command 103
// ends here after its dialogs, and 1005 enters here directly.
R saveResults(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    if (!wb.saver()) {
        return R::Refused;
    }
    const int failed = wb.saver()(r.Store.Header, r, wb.shell());
    if (failed) {
        wb.shell().beep(400, 100);
        return R::Refused;
    }
    // The title is renewed only after the saver returned 0, so a failed save leaves the old title
    // standing.
    wb.UpdateTitleText();
    return R::Done;
}

// 103: the Save dialog, the file dialog, then the export.
// OK of the Save dialog takes only the boxes the user could change (results available when it
// opened), so a result completed while the dialog was up stays as its completion set it.
void takeSaveChoices(SAVESTRUCT& saving, const SAVESTRUCT& opened, const SAVESTRUCT& chosen) {
    int SAVESTRUCT::*const boxes[] = {
        &SAVESTRUCT::Ts,         &SAVESTRUCT::Acf,        &SAVESTRUCT::Entropy,
        &SAVESTRUCT::FillFactor, &SAVESTRUCT::Prediction, &SAVESTRUCT::Mut_inf,
        &SAVESTRUCT::Svd,        &SAVESTRUCT::Fft,        &SAVESTRUCT::Wave,
        &SAVESTRUCT::Lja,        &SAVESTRUCT::Sqacf,      &SAVESTRUCT::Cordim};
    for (int SAVESTRUCT::*box : boxes) {
        // The value 2 marks a result that was not available when the dialog opened. Say Acf was 2
        // and its job finished meanwhile: the dialog's copy still holds the old 2, and skipping
        // the box keeps what the completion stored. A box that was not 2 takes the user's choice.
        if (opened.*box != 2) {
            saving.*box = chosen.*box;
        }
    }
    // The format does not depend on a result, so it is always taken.
    saving.Format = chosen.Format;
}

R saveSeries(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    // Two copies are needed: one stays as it was at the opening, the other is edited, and
    // takeSaveChoices() compares them with the live record.
    const SAVESTRUCT opened = r.Store.Saving;
    SAVESTRUCT chosenBoxes = opened;
    if (!RunDialog(wb.shell(), DLG_SAVE, chosenBoxes)) {
        return R::Refused;
    }
    // Stored before the file dialog, so the chosen boxes and format survive a cancel there.
    takeSaveChoices(r.Store.Saving, opened, chosenBoxes);
    const std::optional<std::string> chosen =
        wb.shell().fileDialog("Save Time Series", FolderPattern(r.Pref.SavingPath, "*"), true);
    if (!chosen || !fileNameFits(wb, *chosen)) {
        return R::Refused;
    }
    r.Store.Header.FileName = *chosen;
    return saveResults(wb);
}

// 1003: the file named in the header, with the silent length check.
R macroLoad(Workbench& wb) {
    // Unlike TestRunningThreads(), jobsRunning() shows no message; the caller learns of the
    // refusal from the result alone.
    if (wb.jobsRunning()) {
        return R::Refused;
    }
    wb.FreeMatrix();
    if (wb.loadSeries(false) != 0) {
        wb.shell().beep(400, 100);
        // A failure without a specific reason only beeps; the generic text of command 102 is not
        // shown here.
        if (!wb.loadRefusal().empty()) {
            wb.shell().messageBox("Kovalin", wb.loadRefusal(), MsgButtons::Ok, MsgIcon::Error);
        }
        return R::Refused;
    }
    // A file the user chose (a drop, the recent files); a macro's loads are its own.
    if (!wb.records().KovRexx.IsRunning) {
        RememberRecentFile(wb.iniFile(), wb.records().Store.Header.FileName);
    }
    wb.afterNewSeries();
    return R::Done;
}

// 111: the series start was moved; every result goes.
R seriesMoved(Workbench& wb) {
    if (wb.jobsRunning()) {
        return R::Refused;
    }
    wb.records().PaintFlag = 0;
    wb.SetupControlText(203);
    wb.showStatusTexts();
    wb.FreeResizeMatrix();
    // The point buffer is made anew for the moved series before afterNewSeries() sets the rest of
    // the state.
    wb.GetPointMemory();
    wb.afterNewSeries();
    return R::Done;
}

// A dialog on a record that repaints on OK (always, or only in the 3-D mode).
CommandResult dialogThenRepaint(Workbench& wb, int dialogId, auto& record, bool only3D) {
    if (!RunDialog(wb.shell(), dialogId, record)) {
        return R::Refused;
    }
    // AwaitPaint goes together with invalidate(). Returned without a requested repaint, it could
    // leave a macro waiting for a paint that nobody asked for, hence Done outside mode 3.
    if (!only3D || wb.records().PaintFlag == 3) {
        wb.invalidate();
        return R::AwaitPaint;
    }
    return R::Done;
}

R surfaceDialog(Workbench& wb) {
    if (wb.records().PaintFlag != 3) {
        wb.shell().beep(440, 1000);
        return R::Refused;
    }
    // The mode was tested above, so the repaint is requested without a second test.
    return dialogThenRepaint(wb, DLG_SURFACE, wb.records().Rgb, false);
}

// 503: the trackball of the 3-D view.
R trackball(Workbench& wb) {
    KOVRECORDS& r = wb.records();
    if (r.PaintFlag != 3) {
        wb.shell().beep(440, 100);
        return R::Refused;
    }
    // The first call starts the trackball: the last position goes to zero and the present angles
    // are kept in phiold and thetaold. The second call ends it and makes the turn permanent.
    if (r.TrackBallFlag == 0) {
        r.TrackBallFlag = 1;
        r.TrackLastx = 0;
        r.TrackLasty = 0;
        r.Rgb.phiold = r.Rgb.phi;
        r.Rgb.thetaold = r.Rgb.theta;
    } else {
        r.TrackBallFlag = 0;
        // Adds the collected turn to the view: phi 30 with dphi 15 becomes 45. The sum is not
        // wrapped, so 350 and 20 give 370.
        r.Rgb.phi += r.dphi;
        r.Rgb.theta += r.dtheta;
    }
    wb.invalidate();
    return R::Done;
}

// 602 and 603 act as a pair of radio items: checking one unchecks the other, and RealTimeFlag is 1
// for 602 and 0 for 603. No repaint is requested.
R realTime(Workbench& wb, int id) {
    wb.shell().checkMenuItem(id, true);
    wb.shell().checkMenuItem(id == 602 ? 603 : 602, false);
    wb.records().PlotData.RealTimeFlag = id == 602 ? 1 : 0;
    return R::Done;
}

R zoom(Workbench& wb, int id) {
    PLOTDATA& pd = wb.records().PlotData;
    // Gets the factor still in force, so it must run before zf is overwritten.
    wb.CheckZoomFactor(id, pd.zf);
    // Item 605 gives 1.1 and item 613 gives 1.9. The divisor must stay a floating-point number: as
    // integers, (607 - 604) / 10 would be 0 and each item would give 1.0.
    pd.zf = 1.0 + (id - 604) / 10.0;
    wb.invalidate();
    return R::AwaitPaint;
}

R statistics(Workbench& wb) {
    const STATPARAMS& s = wb.store().Stat;
    const std::pair<int, float> values[] = {
        {3401, s.Acf_time}, {3402, s.Sqacf_time},  {3403, s.Fill_time}, {3404, s.CorDim_time},
        {3405, s.Fnb_time}, {3406, s.Mutinf_time}, {3407, s.Svd_time},  {3408, s.WAVE_time},
        {3409, s.Lya_time}, {3410, s.KE_time}};
    STATDIALOG dialog;
    for (const auto& [field, seconds] : values) {
        // The cast cuts off the fraction: 2.9 seconds are shown as "2", and anything under one
        // second as "0".
        dialog.fields.emplace_back(field, std::to_string(static_cast<int>(seconds)));
    }
    // The result is ignored because the dialog only displays: whatever comes back in the local
    // record is dropped, and closing it either way counts as Done.
    RunDialog(wb.shell(), DLG_STATISTICS, dialog);
    return R::Done;
}

R preferences(Workbench& wb) {
    PREFERENCES& pref = wb.records().Pref;
    // RunDialog writes the whole record back on OK. Given the live record, it would also restore
    // the old values of fields the notebook does not edit, so it gets this copy. A new field in
    // the notebook needs its own assignment below.
    PREFERENCES copy = pref;
    if (!RunDialog(wb.shell(), DLG_PREFERENCES, copy)) {
        return R::Refused;
    }
    // Only the notebook's fields: a frame move while it was open stays recorded.
    pref.LoadingPath = copy.LoadingPath;
    pref.SavingPath = copy.SavingPath;
    pref.MacroPath = copy.MacroPath;
    pref.Editor = copy.Editor;
    pref.Max_Dim_E = copy.Max_Dim_E;
    pref.ShowResults = copy.ShowResults;
    return R::Done;
}

// What the characteristic dialog shows of the series: a copy of the texts, never the live
// header a completion may change while the dialog is up.
CHARACTERISTICDIALOG CharacteristicTexts(const HEADER& h) {
    std::string name = "Not loaded";
    if (!h.FileName.empty()) {
        // Cuts the ten characters "Kovalin - " off the window title, so the name reads as it does
        // there. This relies on WindowTitle() starting with exactly that prefix.
        name = WindowTitle(h.FileName).substr(std::string("Kovalin - ").size());
    }
    char seconds[64];
    // Four decimals: 0.01 is shown as "0.0100 [sec]", and 0.00001 as "0.0000 [sec]".
    std::snprintf(seconds, sizeof seconds, "%.4f [sec]", h.t_sec);
    return {name, std::to_string(h.Size), std::to_string(h.ndim), seconds};
}

// The record is passed by value, so edits made in the dialog are lost, and leaving it by any
// button counts as Done.
R information(Workbench& wb, int dialogId, ABOUTDIALOG record) {
    RunDialog(wb.shell(), dialogId, record);
    return R::Done;
}

// The flag is a reference into the live records, so the change holds at once and the repaint
// already sees it.
R toggle(Workbench& wb, bool& flag) {
    flag = !flag;
    wb.invalidate();
    return R::AwaitPaint;
}

R specialPoint(Workbench& wb, std::intptr_t mp2) {
    STORE& s = wb.store();
    // mp2 carries two 16-bit numbers: 0x00020005 gives Index 5 and WhichSpecialPoint 2. The
    // unsigned type keeps the shift free of sign bits, so a high half of 0x8001 becomes 32769 and
    // not a negative number. Index cannot exceed 65535.
    const auto packed = static_cast<std::uint32_t>(mp2);
    s.Special.Index = static_cast<int>(packed & 0xFFFFu);
    s.Special.WhichSpecialPoint = static_cast<int>(packed >> 16);
    CalcSpecialPoint(s.Special, s.Pts, s.Header);
    return R::Done;
}

R exitProgram(Workbench& wb) {
    wb.close();
    return R::Done;
}

}  // namespace

void RegisterMainCommands(Registry& r) {
    // Adapts functions that do not need mp2. The function pointer is captured by value because the
    // stored command outlives this call; r is used only during registration.
    auto add = [&r](int id, R (*fn)(Workbench&)) {
        r.addCommand(id, [fn](Workbench& wb, std::intptr_t) { return fn(wb); });
    };
    // Registered so that these ids are answered with Done; an unknown id would be refused. It
    // captures nothing, which is what lets it convert to the function pointer add() takes.
    auto noAction = [](Workbench&) { return R::Done; };
    add(101, newSeries);
    add(102, openSeries);
    add(103, saveSeries);
    add(109, exitProgram);
    add(1003, macroLoad);
    add(1005, saveResults);
    add(111, seriesMoved);
    add(206, noAction);
    add(417, noAction);
    add(424, noAction);
    add(504, noAction);
    add(502, surfaceDialog);
    add(503, trackball);
    add(614, statistics);
    add(506, preferences);
    // OK changes PlotData without requesting a repaint, so the new page settings do not hold up a
    // macro.
    r.addCommand(106, [](Workbench& wb, std::intptr_t) {
        return RunDialog(wb.shell(), DLG_PAGE, wb.records().PlotData) ? R::Done : R::Refused;
    });
    r.addCommand(108, [](Workbench& wb, std::intptr_t) {
        CHARACTERISTICDIALOG texts = CharacteristicTexts(wb.store().Header);
        RunDialog(wb.shell(), DLG_CHARACTERISTIC, texts);
        return R::Done;
    });
    r.addCommand(110, [](Workbench& wb, std::intptr_t) {
        return information(
            wb, DLG_ABOUT,
            {"About Kovalin",
             {"Kovalin", std::string("Version ") + kVersion, std::string("Built ") + kBuildDate,
              std::string("Licence: ") + kLicence}});
    });
    r.addCommand(705, [](Workbench& wb, std::intptr_t) {
        return information(
            wb, DLG_PRODUCT,
            {"Product Information",
             {"Kovalin", "A graphical environment for chaotic and nonlinear behaviour",
              "Version :", "0.98 Beta", "Patch Level :", "078"}});
    });
    r.addCommand(501, [](Workbench& wb, std::intptr_t) {
        return dialogThenRepaint(wb, DLG_PLOTSETTINGS, wb.records().PlotData, false);
    });
    // The only command here that passes true: outside the 3-D mode the new perspective is stored
    // and shows when that view is next drawn.
    r.addCommand(507, [](Workbench& wb, std::intptr_t) {
        return dialogThenRepaint(wb, DLG_PERSPECTIVE, wb.records().Rgb, true);
    });
    // The three ids open the same dialog on the same record, and the id is not passed on, so the
    // dialog cannot tell which item was chosen.
    for (int id : {802, 803, 804}) {
        r.addCommand(id, [](Workbench& wb, std::intptr_t) {
            return dialogThenRepaint(wb, DLG_LABEL, wb.records().PlotData, false);
        });
    }
    for (int id : {602, 603}) {
        r.addCommand(id, [id](Workbench& wb, std::intptr_t) { return realTime(wb, id); });
    }
    // zoom() computes the factor from the id, so this range and the formula there must change
    // together.
    for (int id = 605; id <= 613; ++id) {
        r.addCommand(id, [id](Workbench& wb, std::intptr_t) { return zoom(wb, id); });
    }
    r.addCommand(kCmdExportFigure, [](Workbench& wb, std::intptr_t) {
        // The dialog draws its preview and writes the file; the record keeps the settings.
        if (wb.records().PaintFlag == 0) {
            return R::Refused;
        }
        // The result is ignored, so a cancelled export also reports Done.
        RunDialog(wb.shell(), DLG_EXPORT_FIGURE, wb.records().FigureExport);
        return R::Done;
    });
    r.addCommand(kCmdResetZoom, [](Workbench& wb, std::intptr_t) {
        // Repaints only if ResetZoom() reports true. Since the paint may not be requested, the
        // command returns Done and not AwaitPaint.
        if (ResetZoom(wb.records().PlotData)) {
            wb.invalidate();
        }
        return R::Done;
    });
    struct HelpCommand {
        int id;
        int panel;
    };
    const HelpCommand help[] = {{701, 0}, {702, -1}, {703, -2}, {704, 37004}};
    for (const HelpCommand& h : help) {
        // The panel number is copied into the lambda, because the help table is gone once this
        // function returns.
        r.addCommand(h.id, [panel = h.panel](Workbench& wb, std::intptr_t) {
            wb.shell().showHelp(panel);
            return R::Done;
        });
    }
    r.addCommand(1101,
                 [](Workbench& wb, std::intptr_t) { return toggle(wb, wb.records().Modell.Axis); });
    r.addCommand(
        1102, [](Workbench& wb, std::intptr_t) { return toggle(wb, wb.records().Modell.Stretch); });
    r.addCommand(
        1103, [](Workbench& wb, std::intptr_t) { return toggle(wb, wb.records().Modell.Shadow); });
    r.addCommand(1007, [](Workbench& wb, std::intptr_t mp2) { return specialPoint(wb, mp2); });
    r.addCommand(1008, [](Workbench& wb, std::intptr_t mp2) {
        // Stores the flag only; no repaint is requested, so the change shows with the next one.
        wb.store().Special.ShowFlag = static_cast<int>(mp2);
        return R::Done;
    });
}

}  // namespace kov
