#pragma once

#include "CommandTable.h"

namespace kov {

// Command 204 "~Embedding Parameters...": the window "Reconstruction Parameters" (dialog 2700)
// and, on OK, the embedded series built with the delay and dimension chosen there.
void RegisterEmbeddingDialog(Registry& registry);

}  // namespace kov
