// One second-order section of the side-chain filters: the state of both channels and the
// coefficients, in double. Shared by the filters and their vector loop.
#pragma once

namespace side_chain_filters {

struct TSection {
  double W1[2];  // per channel, the latest intermediate value
  double W2[2];
  double B1, B2, A0;
};

}  // namespace side_chain_filters
