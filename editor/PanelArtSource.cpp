#include "editor/PanelArt.h"

// Until the artwork library is linked the panel has no pictures and no fonts: every control
// keeps its design size and draws nothing.
TPanelArt AcquirePanelArt() { return {}; }
