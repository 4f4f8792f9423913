/*
 * Picture list lookups, and links that raise OnChange only when the list or the index actually
 * changes.
 */
#include "editor/dib/DIBImageList.h"

#include <utility>

TDIBImageList::TDIBImageList(std::vector<TDIBImage> Images, std::vector<std::string> Names,
                             std::shared_ptr<const void> Owner)
    : FImages(std::move(Images)), FNames(std::move(Names)), FOwner(std::move(Owner)) {
  // Names are cut, or padded with empty strings, to one per picture, so Name works for every valid
  // index.
  FNames.resize(FImages.size());
}

const TDIBImage* TDIBImageList::Image(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  const TDIBImage& image = FImages[static_cast<std::size_t>(Index)];
  // An entry with no pixels counts as no picture.
  return image.Pixels != nullptr ? &image : nullptr;
}

void TDIBImageLink::SetImageList(const TDIBImageList* List) {
  if (List == FList) return;
  FList = List;
  Changed();
}

void TDIBImageLink::SetIndex(int Index) {
  if (Index == FIndex) return;
  FIndex = Index;
  Changed();
}

void TDIBImageLink::Assign(const TDIBImageList* List, int Index) {
  // Setting both at once raises OnChange a single time.
  if (List == FList && Index == FIndex) return;
  FList = List;
  FIndex = Index;
  Changed();
}
