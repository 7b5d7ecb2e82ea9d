// The process's one renderer, which takes the packets of the one capture.
#pragma once

namespace sarn::native {

// Ends native rendering and its threads for good. Call it before the run time and its window go;
// the game's threads may still be running.
void StopRenderer();

}  // namespace sarn::native
