// The jobs of one command line, with every path they will write checked before anything is
// rendered: no output may be a file the render reads (inputs, side-chain, MIDI file, preset,
// the plug-in itself) or another output, however the paths are spelt (., .., symbolic links,
// hard links), and every output's folder must be writable.
#pragma once

#include <vector>

#include "tools/render/RenderJob.h"
#include "tools/render/RenderOptions.h"

namespace zul5::render {

// One job per input. Throws TRenderError, with the system's reason where there is one, and
// creates nothing; the output and plot folders of a batch are created only once all checks hold.
std::vector<TRenderJob> PlanJobs(const TRenderOptions& options);

}  // namespace zul5::render
