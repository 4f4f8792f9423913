// The level plot where the renderer is built without cairo (the Windows cross build): asking for
// a plot is an error that says so; everything else renders as usual.
#include "tools/render/LevelPlot.h"

#include "tools/render/RenderError.h"

namespace zul5::render {

void WriteLevelPlot(const TPlotContent&, const std::string& path) {
  throw TRenderError("cannot write the plot " + path + ": this build of zul5-render has no plots (it was built without cairo)");
}

void ReleasePlotFonts() {}

}  // namespace zul5::render
