/*
 * Add skips empty or already covered areas, drops listed rectangles that Area covers, and
 * collapses a full list into one union; Take empties the list.
 */
#include "editor/dib/DirtyRegion.h"

#include <algorithm>
#include <utility>

void TDirtyRegion::Add(const TRect& Area) {
  if (Area.Empty()) return;
  for (const TRect& r : FRects) {
    if (r.Contains(Area)) return;
  }
  std::erase_if(FRects, [&](const TRect& r) { return Area.Contains(r); });
  // Only a full list is merged, so up to kMaxRects separate areas stay apart.
  if (FRects.size() < kMaxRects) {
    FRects.push_back(Area);
    return;
  }
  TRect all = Area;
  for (const TRect& r : FRects) all = Union(all, r);
  FRects.assign(1, all);
}

std::vector<TRect> TDirtyRegion::Take() {
  std::vector<TRect> taken;
  taken.swap(FRects);
  return taken;
}
