#include "EmbeddingDialog.h"

#include "Embedding.h"
#include "Workbench.h"
#include "kovKernel.h"

namespace kov {

namespace {

// 204: refused while a job runs, since the embedded series is rebuilt.
CommandResult embeddingParameters(Workbench& wb) {
    if (wb.TestRunningThreads() != 0) return CommandResult::Refused;
    STORE& s = wb.store();
    // The window works on a copy of the record (EditEmbDialog shows it, "N/A" for a missing
    // recommendation); its two spin-button values come back through the same rules.
    MAIN_EMB_PARAMETERS shown = s.Emb;
    if (!RunDialog(wb.shell(), DLG_EMBEDDING, shown) || wb.TestRunningThreads() != 0) {
        return CommandResult::Refused;
    }
    EditEmbDialog dialog(s.Emb);
    dialog.spinChanged(EditEmbDialog::kDelaySpin, shown.Used_delay);
    dialog.spinChanged(EditEmbDialog::kDimSpin, shown.Used_dim_E);
    dialog.ok(s.Emb);
    s.Rec.delay = s.Emb.Used_delay;
    s.Rec.dim_E_old = s.Rec.dim_E;
    s.Rec.dim_E = s.Emb.Used_dim_E;
    wb.EnableMenuItem(204);
    ChangePointers(s.Pts, s.Rec, s.Header);
    wb.EnableMenuItem(s.Emb.Used_dim_E < 3 ? 439 : 438);
    wb.blankScreen();
    wb.invalidate();
    return CommandResult::Done;
}

}  // namespace

void RegisterEmbeddingDialog(Registry& registry) {
    registry.addCommand(204, [](Workbench& wb, std::intptr_t) { return embeddingParameters(wb); });
}

}  // namespace kov
