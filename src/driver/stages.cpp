#include "driver/pipeline.h"

namespace Main {

// Extraction, assembly stripping, translation and the fact file come here;
// until they exist, the run ends with the pruned program.
void runBackEndStages(std::unique_ptr<cil::File>) {}

} // namespace Main
