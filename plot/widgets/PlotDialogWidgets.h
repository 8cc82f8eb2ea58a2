#pragma once

// The plot dialogs on Qt Widgets, each a thin view of its core rules (PlotDialogs.h of the
// core): "Plot Settings" 1161, "Label " 1900, "User defined plot" 1178, "3D-Surface" 3201 and
// "Viewport Editor" 1400. Every dialog and control has its id as objectName; OK is "1",
// Cancel "2".

#include <QDialog>
#include <any>
#include <optional>

#include "Shell.h"
#include "kov.h"

namespace kov {

// Builds the dialog `id` on a copy of `record` (the type of kovdefs.h), or nothing when the id
// is not a plot dialog. The caller runs it (exec) and on OK reads the record back with
// TakePlotDialogRecord.
QDialog* CreatePlotDialog(QWidget* parent, int id, const std::any& record, Shell& shell);
// The edited record of a dialog made by CreatePlotDialog, after it closed with OK.
std::any TakePlotDialogRecord(QDialog* dialog);
// Runs a plot dialog modally on `record`: true on OK (record replaced by the edited copy),
// false on Cancel, nothing when `id` is not a plot dialog.
std::optional<bool> RunPlotDialog(QWidget* parent, int id, std::any& record, Shell& shell);

}  // namespace kov
