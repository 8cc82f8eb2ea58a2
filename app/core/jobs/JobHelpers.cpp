/*
 * Small builders that turn a job's ids and callbacks into completion rules, save steps and plot
 * entries, plus a length check that reports its own refusal and a file-pattern helper.
 */
#include "JobHelpers.h"

#include "fft.h"

namespace kov {

bool LengthIsPowerOfTwo(Workbench& wb, const char* caption) {
    if (IsPowerOfTwo(wb.store().Header.Size)) {
        return true;
    }
    wb.shell().messageBox(caption, kNotPowerOfTwoText, MsgButtons::Ok, MsgIcon::Error);
    return false;
}

WorkbenchStep SetSaveFlag(int SAVESTRUCT::*flag) {
    // The member pointer is captured by value, so the step can run long after this call.
    return [flag](Workbench& wb) { wb.store().Saving.*flag = 1; };
}

CompletionRule JobCompletion(int code, int command, WorkbenchTest finished,
                             WorkbenchStep ownSteps) {
    CompletionRule done;
    done.code = code;
    done.finished = std::move(finished);
    done.availabilityEvents = {command};
    done.checkItems = {command};
    done.ownSteps = std::move(ownSteps);
    return done;
}

PlotCommand JobPlot(int id, int function, int titleId, WorkbenchTest ready) {
    PlotCommand p;
    p.id = id;
    p.precondition = std::move(ready);
    p.PaintFlag = 1;
    p.Witch = 1;
    p.PlotFkt_ID = function;
    p.titleId = titleId;
    p.statusId = id;
    return p;
}

std::string FolderPattern(std::string folder, const std::string& patterns) {
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder + patterns;
}

}  // namespace kov
